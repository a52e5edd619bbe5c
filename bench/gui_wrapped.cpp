// A notice of 300 characters laid out and drawn wrapped by the text
// strategy (each line grown a character at a time and broken at its last
// blank, then fitted and drawn), against the same lines, broken once
// beforehand, drawn as single lines through the same fitting: the cost of
// finding the line breaks every frame. The demo's main font, 640 x 480.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Files.h"
#include "Platform/System.h"
#include "Platform/Video.h"
#include "core/files/Files.h"
#include "gui/display/Display.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "render/frame/Frame.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"

namespace {

constexpr const char* kNotice =
    "Objective complete! You landed the canal gap on the first try, so the harbour master has opened the old "
    "warehouse roof for you. Head north past the fish market, follow the red flags along the quay and find the "
    "ramp behind the crane. Land a backflip there, to unlock the next run before sunset, today.";

// The renderer, the texture manager and the main font in register 0, with a
// full-screen view current; the notice's text strategy over a panel of the
// screen, and the lines it breaks into.
struct NoticeFrame {
  cFileSystemManager manager;
  cHostFileSystem host{{"D:", nullptr}};
  cTextureManager textures;
  cFont font;
  cTextRenderer text;
  const char* notice = kNotice;

  // Records where the lines broke and were placed.
  struct Recorder : cDSText {
    using cDSText::cDSText;
    void OnLineDrawn(const cRect& rect, const char* line) override {
      if (!recording) return;
      lines.push_back(line);
      rects.push_back(rect);
    }
    bool recording = false;
    std::vector<std::string> lines;
    std::vector<cRect> rects;
  };
  Recorder strategy{&notice, cDSText::kWrap};
  cDisplayContext panel{-0.8f, -0.6f, 1.6f, 1.2f, 1.0f, 0.0f, 3, 3};

  NoticeFrame() {
    Platform::SetDebugEcho(false);
    const std::filesystem::path content = std::filesystem::path(__FILE__).parent_path().parent_path() / "Content";
    Platform::SetContentRoot(content.c_str());
    manager.RegisterFileSystem(&host, "HOST");
    Platform::SetVideoOverride(Platform::kVideoStandardNtscM, 0);
    GraphicsStartup("Zorvex", 2, 640.0f, 480.0f, 32);
    RendererStartup();
    SetTextureManager(&textures);
    font.Load("Fonts\\Zorvex");
    text.SetFontRegister(&font, 0);
    text.mUpperCase = 0;
    SetTextRenderer(&text);
    RenderCamera camera;
    camera.mFocalLength = 1.0f;
    camera.mNear = 1.0f;
    Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7);
    strategy.SetTextSize(0.8f);
    strategy.mLayout = 0x20;
    strategy.mTopColour = strategy.mBottomColour = cARGB(0.949f, 0.863f, 0.663f, 1.0f);
    strategy.recording = true;
    strategy.PostRender(panel);
    strategy.recording = false;
  }
  ~NoticeFrame() {
    SetTextRenderer(nullptr);
    font.Unload();
    textures.Reset();
    SetTextureManager(nullptr);
    GraphicsShutdown();
    Platform::ClearVideoOverride();
    Platform::SetContentRoot(nullptr);
  }
};

void BM_NoticeWrapped(benchmark::State& state) {
  NoticeFrame frame;
  for (auto _ : state) {
    frame.strategy.PostRender(frame.panel);
    benchmark::ClobberMemory();
  }
  state.counters["lines"] = double(frame.strategy.lines.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * 300);
}
BENCHMARK(BM_NoticeWrapped);

// The baseline: the lines found once, each drawn as a single line in the
// rectangle the wrapped layout gave it.
void BM_NoticeAsSingleLines(benchmark::State& state) {
  NoticeFrame frame;
  const cDisplayContext screen(-1.0f, -1.0f, 2.0f, 2.0f, 1.0f, 0.0f, 3, 3);
  // Each line's rectangle with its lower edge on the line's pen line, so
  // that a bottom-left fit puts the pen where the wrapped layout put it.
  std::vector<cRect> pens = frame.strategy.rects;
  frame.text.mpFont = &frame.font;
  frame.text.mXScale = frame.text.mYScale = 0.8f;
  for (size_t i = 0; i < pens.size(); ++i) {
    cTextRenderer::Bounds b;
    frame.text.MeasureText(frame.strategy.lines[i].c_str(), &b);
    pens[i].y += b.mBottom;
  }
  for (auto _ : state) {
    frame.text.mpFont = &frame.font;
    screen.SetTextColours(0.949f, 0.863f, 0.663f, 1.0f, 0.949f, 0.863f, 0.663f, 1.0f, 1.0f);
    for (size_t i = 0; i < frame.strategy.lines.size(); ++i) {
      TextPlacement placement;
      screen.DrawTextInRect(&placement, frame.strategy.lines[i].c_str(), pens[i], 0.8f, 0x00, 1.0f, 0.0f, true);
    }
    benchmark::ClobberMemory();
  }
  state.counters["lines"] = double(frame.strategy.lines.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * 300);
}
BENCHMARK(BM_NoticeAsSingleLines);

}  // namespace
