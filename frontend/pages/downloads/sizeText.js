// Byte counts as the seller reads them: the largest unit up to GB that the count reaches, two
// decimals at most, no trailing zeros ("1.5 KB", "512 B"). Terabytes stay in GB ("5120 GB").
const UNITS = ['B', 'KB', 'MB', 'GB']

export function sizeText(bytes) {
  const n = Number(bytes)
  if (!Number.isFinite(n) || n <= 0) return '0 B'
  // Whole steps rather than logarithms, which land just short of exact powers of 1024.
  let i = 0
  while (i < UNITS.length - 1 && n >= 1024 ** (i + 1)) i += 1
  return `${Number((n / 1024 ** i).toFixed(2))} ${UNITS[i]}`
}
