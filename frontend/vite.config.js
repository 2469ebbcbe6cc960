import vue from '@vitejs/plugin-vue'
import { fileURLToPath, URL } from 'node:url'
import { defineConfig } from 'vite'
import { loadSettings } from './build/settings.js'

const settings = loadSettings()

// The API base must exist before the entry module runs: a classic inline script after the body.
function apiBaseScript() {
  return {
    name: 'quillora-api-base',
    transformIndexHtml() {
      return [
        {
          tag: 'script',
          children: `window.VUE_APP_BASE_API = ${JSON.stringify(settings.VUE_APP_BASE_API)};`,
          injectTo: 'body',
        },
      ]
    },
  }
}

export default defineConfig({
  plugins: [vue(), apiBaseScript()],
  define: { __QUILLORA_SETTINGS__: JSON.stringify(settings) },
  resolve: { alias: { '@': fileURLToPath(new URL('.', import.meta.url)) } },
  base: '/',
  build: { outDir: 'dist', emptyOutDir: true, assetsInlineLimit: 0 },
  test: {
    environment: 'happy-dom',
    // A widget's style entry is a module of CSS imports that Node cannot load; tests take its sheet.
    alias: [{ find: /^element-plus\/es\/components\/([a-z-]+)\/style\/css$/, replacement: 'element-plus/theme-chalk/el-$1.css' }],
    include: ['**/*.test.js'],
    exclude: ['node_modules/**', 'dist/**'],
  },
})
