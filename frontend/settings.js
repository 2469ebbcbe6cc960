// The deployment's settings, fixed when the front end is built.
/* global __QUILLORA_SETTINGS__ */
export const settings = Object.freeze({ ...__QUILLORA_SETTINGS__ })
