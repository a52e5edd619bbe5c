// The extras' photo strip with a gallery of 32 items scrolling without a
// pause: cPhotoStrip::Update places every thumbnail and frame, zooms the
// large picture and steps and turns the row at the midpoint and the end;
// beside it the same widgets placed from a table of rectangles computed
// once beforehand (with the same child update), so that the difference is
// the strip's own layout work per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/System.h"
#include "frontend/extras/Extras.h"
#include "gui/display/Display.h"
#include "gui/widgets/Widgets.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Strip {
  DisplayManager manager{4, 0};
  ExtrasGallery gallery;
  cPhotoStrip* strip = nullptr;
  Strip() {
    Platform::SetDebugEcho(false);
    // The riders' gallery, grown to the strip's 32 items.
    gallery = *GetExtrasGallery(1);
    for (int32_t i = gallery.mItemCount; i < ExtrasGallery::kMaxItems; ++i) {
      gallery.mItems[i] = gallery.mItems[i % gallery.mItemCount];
    }
    gallery.mItemCount = ExtrasGallery::kMaxItems;
    strip = new cPhotoStrip();
    manager.AddObject(strip, cDisplayObjectList::kAddImmediately);
    strip->Load(&gallery);
  }
};

void BM_PhotoStripUpdate(benchmark::State& state) {
  Strip s;
  for (auto _ : state) {
    if (!s.strip->IsScrolling()) s.strip->StartScroll(0.333f, 0);
    s.strip->Update(kFrame);
  }
}

void BM_PhotoStripFromTable(benchmark::State& state) {
  Strip s;
  struct Placement {
    cDOWidget* widget;
    cRect rect;
  };
  // Twenty frames of one scroll, read back from the strip once.
  std::vector<std::vector<Placement>> frames;
  s.strip->StartScroll(0.333f, 0);
  for (int f = 0; f < 20; ++f) {
    s.strip->Update(kFrame);
    std::vector<Placement> table;
    for (int32_t i = 0; i < s.strip->GetCount(); ++i) {
      cRect rect;
      s.strip->GetThumbnail(i)->GetRect(&rect);
      table.push_back({s.strip->GetThumbnail(i), rect});
    }
    frames.push_back(table);
  }
  size_t at = 0;
  for (auto _ : state) {
    for (const Placement& p : frames[at]) p.widget->SetRect(p.rect);
    at = (at + 1) % frames.size();
    s.strip->cDisplayObject::Update(kFrame);
  }
}

}  // namespace

BENCHMARK(BM_PhotoStripUpdate);
BENCHMARK(BM_PhotoStripFromTable);
