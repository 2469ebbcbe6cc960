import { createRouter, createWebHashHistory } from 'vue-router'

const routes = [
  { path: '/', name: 'Login', component: () => import('@/pages/login/Login.vue') },
  { path: '/mainApp', name: 'MainApp', component: () => import('@/pages/main/MainApp.vue') },
  { path: '/float', name: 'float', component: () => import('@/pages/float/FloatBall.vue') },
]

export const router = createRouter({ history: createWebHashHistory(), routes })

router.beforeEach(() => true)

export function goToMainApp() {
  return router.push({ name: 'MainApp' })
}
