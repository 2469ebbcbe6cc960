// Dates and times as the pages show them: in Chinese, whatever locale the machine runs in.
const LOCAL_DATE_TIME = new Intl.DateTimeFormat('zh-CN', {
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
  hourCycle: 'h23',
})

// A moment (milliseconds or a Date) as local "2026/12/16 14:34:15"; empty when it reads as none.
export function localDateTimeText(moment) {
  const date = new Date(moment)
  return Number.isNaN(date.getTime()) ? '' : LOCAL_DATE_TIME.format(date)
}
