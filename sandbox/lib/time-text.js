'use strict';
const pad = (n) => String(n).padStart(2, '0');

// "YYYY-MM-DD HH:mm:ss" in local time, as the marketplace writes its times.
function localDateTime(date) {
  return `${localDate(date)} ${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`;
}

function localDate(date) {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

// Reads "YYYY-MM-DD" as the start of that local day; null for anything else.
function parseLocalDate(text) {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return localDate(date) === text ? date : null;
}

module.exports = { localDateTime, localDate, parseLocalDate };
