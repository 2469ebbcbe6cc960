// Stand-in for the automatic download service until it lands: the same interface, no timers.
class AutoDownloadService {
  async start() {
    return false
  }

  async addAccount() {
    return false
  }

  async removeAccount() {
    return false
  }
}

export const autoDownloadService = new AutoDownloadService()
