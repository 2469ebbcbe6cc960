#include "shell/setup.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class ScriptedWindow final : public shell::FittedWindow {
 public:
  std::vector<std::string> steps;
  void hide() override { steps.push_back("hide"); }
  void maximize() override { steps.push_back("maximize"); }
  void set_resizable(bool resizable) override { steps.push_back(resizable ? "resizable" : "fixed"); }
  void set_size(double w, double h) override {
    steps.push_back("size " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
  }
  void set_min_size(double w, double h) override {
    steps.push_back("min " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
  }
  void clear_min_size() override { steps.push_back("no min"); }
  void center() override { steps.push_back("center"); }
  void show() override { steps.push_back("show"); }
};

TEST(FitMainWindow, sizes_by_the_primary_monitor) {
  // The declared 1500 x 800 minimum would hold a maximised window wider than a small screen.
  const std::vector<std::string> small = {"hide", "no min", "maximize", "fixed", "show"};
  const std::vector<std::string> large = {"hide", "size 1500x800", "resizable", "min 1500x800", "center", "show"};
  struct Case {
    const char* name;
    std::optional<shell::PrimaryMonitor> monitor;
    std::string output;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"2880 at scale 2 is small", shell::PrimaryMonitor{2880, 2},
       "🖥️ 屏幕宽度: 1440px (阈值: 1500px)\n📱 小屏幕模式: 最大化窗口\n", small},
      {"exactly 1500 is large", shell::PrimaryMonitor{1500, 1},
       "🖥️ 屏幕宽度: 1500px (阈值: 1500px)\n💻 大屏幕模式: 固定1500px宽度\n", large},
      {"3024 at scale 2 is large", shell::PrimaryMonitor{3024, 2},
       "🖥️ 屏幕宽度: 1512px (阈值: 1500px)\n💻 大屏幕模式: 固定1500px宽度\n", large},
      {"a fractional width prints shortest", shell::PrimaryMonitor{2999, 2},
       "🖥️ 屏幕宽度: 1499.5px (阈值: 1500px)\n📱 小屏幕模式: 最大化窗口\n", small},
      {"width 0 at scale 0 is not a number, so large", shell::PrimaryMonitor{0, 0},
       "🖥️ 屏幕宽度: NaNpx (阈值: 1500px)\n💻 大屏幕模式: 固定1500px宽度\n", large},
      {"no monitor changes nothing but shows", std::nullopt, "", {"hide", "show"}},
  };
  for (const auto& c : cases) {
    ScriptedWindow window;
    testing::internal::CaptureStdout();
    shell::fit_main_window(window, c.monitor);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.name;
    EXPECT_EQ(window.steps, c.steps) << c.name;
  }
}

}  // namespace
