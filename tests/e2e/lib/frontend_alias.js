// Resolves the front end's "@/" imports the way its bundler does, and its packages (vue, pinia)
// for the suites as well, for its modules run under Node.
const root = new URL('../../../frontend/', import.meta.url)
const isBare = (specifier) => !/^(\.{0,2}\/|[a-z]+:)/.test(specifier)

export async function resolve(specifier, context, nextResolve) {
  if (specifier.startsWith('@/')) return nextResolve(new URL(specifier.slice(2), root).href, context)
  if (isBare(specifier) && !context.parentURL?.startsWith(root.href)) {
    return nextResolve(specifier, { ...context, parentURL: root.href })
  }
  return nextResolve(specifier, context)
}
