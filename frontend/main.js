import { ElLoading, ElMessage, ElMessageBox, provideGlobalConfig } from 'element-plus'
import zhCn from 'element-plus/es/locale/lang/zh-cn'
import 'element-plus/es/components/loading/style/css'
import 'element-plus/es/components/message/style/css'
import 'element-plus/es/components/message-box/style/css'
import { createPinia } from 'pinia'
import { createApp } from 'vue'
import App from './App.vue'
import { router } from './stores/router.js'
import './styles/global.css'

// Each page imports the widgets and icons it draws, so a window parses only its own: the whole
// library was most of the script both windows ran at start. The messages, boxes and overlays are
// made outside any page: they take the application's context, and with it the locale, from here.
const pinia = createPinia()
const app = createApp(App)
app.use(router)
app.use(pinia)
app.use(ElMessage)
app.use(ElMessageBox)
app.use(ElLoading)
provideGlobalConfig({ locale: zhCn }, app, true)
app.mount('#app')
