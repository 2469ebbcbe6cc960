// The seller's flag, drawn for each card's header and last line: a plain function draws it, as a
// component it was a few hundred instances for a page of open cards.
import { h } from 'vue'
import './flagIcon.css'
import { FLAG_COLORS } from './orderRecords.js'

export function FlagIcon(props) {
  const color = FLAG_COLORS[props.flag] ?? FLAG_COLORS[0]
  return h('svg', { class: 'flag-icon', width: '16', height: '16', viewBox: '0 0 16 16', 'aria-hidden': 'true' }, [
    h('path', { d: 'M3 1.5v13', stroke: '#666', 'stroke-width': '1.4', 'stroke-linecap': 'round' }),
    h('path', { d: 'M3.7 2h9.3l-2.4 3.6L13 9.2H3.7z', fill: color, stroke: 'rgba(0,0,0,0.25)', 'stroke-width': '0.6' }),
  ])
}

FlagIcon.props = { flag: { type: Number, default: 0 } }
