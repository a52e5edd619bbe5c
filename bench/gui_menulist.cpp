// A 21-item menu list (the longest front-end menu) scrolling every frame:
// cMenuList::Update walks its window, finds each row's offset, fades and
// places its item and bar widgets and colours their captions, then updates
// its children; beside it the same widgets placed from a table of
// rectangles, alphas and colours computed once beforehand (with the same
// child update), so that the difference is the list's own layout work per
// frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Platform/System.h"
#include "gui/boxes/Boxes.h"
#include "gui/display/Display.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

constexpr int kItems = 21;
constexpr float kFrame = 1.0f / 60.0f;

struct List {
  DisplayManager manager{4, 0};
  cMenuList* list = nullptr;
  List() {
    Platform::SetDebugEcho(false);
    list = new cMenuList(0, cRect(-0.5f, -0.6f, 1.0f, 0.12f), 11, 0, 0.66f, 1, 0.85f);
    manager.AddObject(list, cDisplayObjectList::kAddImmediately);
    list->Build("Init\\White", kItems, 0.0f, 64.0f, 16.0f, 11);
    list->mFadeGain = 1.25f;
    list->SetItemColours(0.949f, 0.863f, 0.663f, 1.0f, 0.949f, 0.863f, 0.663f, 1.0f);
    list->SetOtherItemColours(1.0f, 0.757f, 0.0118f, 1.0f, 1.0f, 0.757f, 0.0118f, 1.0f);
  }
};

// One row of the table: an item, where it goes, its alpha and grey.
struct Placement {
  cDOWidget* item;
  cDOWidget* bar;
  cRect rect;
  float alpha;
  bool selected;
};

void BM_MenuListUpdate(benchmark::State& state) {
  List l;
  int frame = 0;
  for (auto _ : state) {
    // A step every 8 frames keeps the rows moving.
    if (++frame % 8 == 0) l.list->SelectNext();
    l.list->Update(kFrame);
  }
}

void BM_MenuListFromTable(benchmark::State& state) {
  List l;
  cMenuList* list = l.list;
  std::vector<Placement> table;
  const int32_t rows = list->mVisibleRows;
  for (int32_t n = 0; n < rows; ++n) {
    const int32_t i = list->WrapIndex(n - rows / 2);
    cRect rect;
    const float o = list->GetItemRect(i, &rect);
    const float t = std::fmin(1.0f, std::fabs(o) / (float(rows + 2) * 0.5f) * list->mFadeGain);
    table.push_back({list->GetItem(i), list->mBars[i], rect, 1.0f - t, n == rows / 2});
  }
  const float* sel = list->mSelectedColours;
  const float* other = list->mOtherColours;
  for (auto _ : state) {
    for (const Placement& p : table) {
      p.item->SetVisible(true);
      p.item->SetRect(p.rect);
      p.item->mAlpha = p.alpha;
      p.item->mpSprite->SetColour(p.alpha, p.alpha, p.alpha, p.alpha);
      const float* c = p.selected ? sel : other;
      p.item->SetCaptionColours(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
      p.bar->SetRect(p.rect);
    }
    list->cDisplayObject::Update(kFrame);
  }
}

}  // namespace

BENCHMARK(BM_MenuListUpdate);
BENCHMARK(BM_MenuListFromTable);
