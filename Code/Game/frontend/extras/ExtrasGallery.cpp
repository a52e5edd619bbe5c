// The extras' static tables (see ExtrasGallery.h).
#include "frontend/extras/ExtrasGallery.h"

#include <cstdarg>
#include <cstdio>

#include "Kiln/DebugOutput.h"
#include "game/objectives/Objectives.h"

namespace {

// The formed names of the records, kept for the run.
constexpr int32_t kPoolBytes = 16384;
// Names lie end to end here, each with its terminator. Nothing moves or frees them, so the
// pointers that Intern hands out stay good after Build returns and can be stored in the records.
char sPool[kPoolBytes];
int32_t sPoolUsed = 0;

// Formats straight into the free tail of sPool and returns a pointer to the result. The first name
// Build forms, "GUI/Extras/babes_fs01", has 21 characters and takes 22 bytes, so the next one
// starts at offset 22.
const char* Intern(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* at = sPool + sPoolUsed;
  const int32_t room = kPoolBytes - sPoolUsed;
  const int written = std::vsnprintf(at, size_t(room), format, args);
  va_end(args);
  // vsnprintf returns the length the whole text needs without its terminator, so a result equal to
  // room is already cut short. sPoolUsed stays put in that case: the cut text is abandoned, and a
  // later, shorter name may still fit.
  if (written < 0 || written >= room) {
    DebugPrintf("Extras: the name pool is full; a gallery name is left empty\n");
    return "";
  }
  // The extra byte keeps the terminator; without it the next name would run on from this one.
  sPoolUsed += written + 1;
  return at;
}

// Build fills these in place, and GetExtrasGallery gives out pointers into the array. Indices 0 to
// 3 are babes, riders, crashes and bikes, and index 4 is the movies.
ExtrasGallery sGalleries[kExtrasGalleryCount];
bool sBuilt = false;

// Sets the title, geometry and frame textures that the four photo galleries have in common. The
// items and their count are left to the caller.
void PhotoLayout(ExtrasGallery& g, const char* title) {
  g.mpTitle = title;
  g.mX = 275.0f, g.mY = 170.0f, g.mInsetX = 15.0f, g.mInsetY = 20.0f;
  g.mFrameW = g.mFrameH = 128.0f;
  g.mThumbW = 94.0f, g.mThumbH = 70.0f;
  g.mStep = 104.0f;
  const float large[4] = {227.0f, 137.0f, 187.0f, 140.0f}, frame[4] = {200.0f, 91.0f, 256.0f, 256.0f};
  for (int32_t i = 0; i < 4; ++i) g.mLarge[i] = large[i], g.mLargeFrame[i] = frame[i];
  g.mZoom = 0.5f;
  g.mRotation = 5.0f;
  g.mpLargeFrameTexture = "polaroid";
  g.mpThumbFrameTexture = "mini_polaroid";
}

// Five photos listed twice: items 5-9 repeat items 0-4.
void FiveTwice(ExtrasGallery& g, const char* kind, const int32_t* items, const char* const* captionTails) {
  // The texture number comes from the position k, while the unlock item and the caption tail come
  // from the caller's arrays, so both arrays must be in picture order. For babes, k = 2 gives item
  // 209, "GUI/Extras/babes_fs03" and the tail "BABES_03".
  for (int32_t k = 0; k < 5; ++k) {
    ExtrasGalleryItem& item = g.mItems[k];
    item.mUnlockItem = items[k];
    // One interned name serves as both thumbnail and full picture; the riders gallery forms two
    // separate names instead.
    item.mpThumbnail = item.mpFullPicture = Intern("GUI/Extras/%s_fs%02d", kind, k + 1);
    item.mpCaption = Intern("EXTRAS_PHOTO_CAPTION_%s", captionTails[k]);
    item.mpLockedCaption = Intern("EXTRAS_PHOTO_CAPTION_LOCKED_%s", captionTails[k]);
    // Copies the finished record, so the repeat shares the same name pointers and unlock item and
    // takes no more room in the pool. Slots 2 and 7, for example, unlock together.
    g.mItems[k + 5] = item;
  }
  g.mItemCount = 10;
}

// Fills the five records in index order, then checks their counts. It is meant to run once: a
// second run would intern all the names again and use up more of the pool.
void Build() {
  // The lower-case names go into texture names and the upper-case ones into string names. Both
  // lists, firstItems and the crash and bike item arrays below share one rider order, so a change
  // to one means the same change to the others.
  const char* riders[5] = {"heskett", "morcar", "quillo", "vellum", "dravholm"};
  const char* ridersUpper[5] = {"HESKETT", "MORCAR", "QUILLO", "VELLUM", "DRAVHOLM"};

  ExtrasGallery& babes = sGalleries[0];
  PhotoLayout(babes, "EXTRAS_PHOTO_TITLE_BABES");
  {
    const int32_t items[5] = {207, 208, 209, 210, 211};
    const char* tails[5] = {"BABES_01", "BABES_02", "BABES_03", "BABES_04", "BABES_05"};
    FiveTwice(babes, "babes", items, tails);
  }

  ExtrasGallery& people = sGalleries[1];
  PhotoLayout(people, "EXTRAS_PHOTO_TITLE_RIDERS");
  // First unlock item of each rider's run of five, in the order of riders. Together the runs cover
  // 172 to 196 without overlap.
  const int32_t firstItems[5] = {182, 172, 177, 187, 192};
  for (int32_t r = 0; r < 5; ++r) {
    for (int32_t k = 1; k <= 5; ++k) {
      // Five slots per rider, with k counting from 1 to match the texture numbers. For r = 1, k =
      // 3 this is slot 7, unlock item 174 and "GUI/Extras/riders_morcar03".
      ExtrasGalleryItem& item = people.mItems[r * 5 + k - 1];
      item.mUnlockItem = firstItems[r] + k - 1;
      item.mpThumbnail = Intern("GUI/Extras/riders_%s%02d", riders[r], k);
      item.mpFullPicture = Intern("GUI/Extras/riders_fs_%s%02d", riders[r], k);
      item.mpCaption = Intern("EXTRAS_PHOTO_CAPTION_RIDERS_%s%02d", ridersUpper[r], k);
      item.mpLockedCaption = Intern("EXTRAS_PHOTO_CAPTION_LOCKED_RIDERS_%s%02d", ridersUpper[r], k);
    }
  }
  people.mItemCount = 25;

  const char *crashTails[5], *bikeTails[5];
  for (int32_t r = 0; r < 5; ++r) {
    // The tail is interned and then formatted into the longer caption names by FiveTwice. For r =
    // 1 the caption becomes "EXTRAS_PHOTO_CAPTION_CRASHES_MORCAR01", while its texture is numbered
    // by position, "crashes_fs02".
    crashTails[r] = Intern("CRASHES_%s01", ridersUpper[r]);
    bikeTails[r] = Intern("BIKES_%s01", ridersUpper[r]);
  }
  ExtrasGallery& crashes = sGalleries[2];
  PhotoLayout(crashes, "EXTRAS_PHOTO_TITLE_CRASHES");
  {
    const int32_t items[5] = {204, 202, 203, 205, 206};
    FiveTwice(crashes, "crashes", items, crashTails);
  }
  ExtrasGallery& bikes = sGalleries[3];
  PhotoLayout(bikes, "EXTRAS_PHOTO_TITLE_BIKES");
  {
    const int32_t items[5] = {199, 197, 198, 200, 201};
    FiveTwice(bikes, "bikes", items, bikeTails);
  }

  ExtrasGallery& movies = sGalleries[4];
  movies.mpTitle = "EXTRAS_MOVIE_TITLE";
  movies.mX = 270.0f, movies.mY = 163.0f, movies.mInsetX = 17.0f, movies.mInsetY = 28.0f;
  movies.mFrameW = movies.mFrameH = 128.0f;
  movies.mThumbW = 94.0f, movies.mThumbH = 70.0f;
  movies.mStep = 98.0f;
  const float large[4] = {240.0f, 145.0f, 187.0f, 140.0f}, frame[4] = {208.0f, 91.0f, 256.0f, 256.0f};
  for (int32_t i = 0; i < 4; ++i) movies.mLarge[i] = large[i], movies.mLargeFrame[i] = frame[i];
  movies.mZoom = 0.5f;
  movies.mRotation = 0.0f;
  movies.mpLargeFrameTexture = "extras_film";
  movies.mpThumbFrameTexture = "mini_film";
  struct Row {
    const char* mThumb;
    const char* mCaption;  // the caption's stem; the number follows
    int32_t mNumber;
    const char* mMovie;
  };
  // The row's position decides its unlock item, so inserting or moving a row shifts the items of
  // the rows after it.
  const Row rows[20] = {
      {"movie_ruckzoo01", "OUTTAKE", 1, "Outtake/ot1"}, {"movie_ruckzoo02", "OUTTAKE", 2, "Outtake/ot2"},
      {"movie_ruckzoo03", "OUTTAKE", 3, "Outtake/ot3"}, {"movie_ruckzoo04", "OUTTAKE", 4, "Outtake/ot4"},
      {"movie_ruckzoo05", "OUTTAKE", 5, "Outtake/ot5"}, {"movie_tour01", "TOUR", 1, "Tour/tr1"},
      {"movie_tour02", "TOUR", 2, "Tour/tr2"},          {"movie_tour03", "TOUR", 3, "Tour/tr3"},
      {"movie_tour04", "TOUR", 4, "Tour/tr4"},          {"movie_tour05", "TOUR", 5, "Tour/tr5"},
      {"movie_heskett", "RIDER", 1, "Rider/rh"},        {"movie_vellum", "RIDER", 2, "Rider/rv"},
      {"movie_morcar", "RIDER", 3, "Rider/rm"},         {"movie_jolter", "RIDER", 4, "Rider/rj"},
      {"movie_quillo", "RIDER", 5, "Rider/rq"},         {"movie_babes01", "BABE", 1, "Misc/ch1"},
      {"movie_babes02", "BABE", 2, "Misc/ch2"},         {"movie_babes03", "BABE", 3, "Misc/ch3"},
      {"movie_mixture01", "BABE", 4, "Misc/mx1"},       {"movie_mixture02", "BABE", 5, "Misc/mx2"},
  };
  for (int32_t i = 0; i < 20; ++i) {
    ExtrasGalleryItem& item = movies.mItems[i];
    // The twenty movies take items 24 to 43 in row order. Row 5 gets item 29, the caption
    // "EXTRAS_MOVIE_TOUR_CAPTION_01" and the movie "Movies/Extras/Tour/tr1".
    item.mUnlockItem = 24 + i;
    item.mpThumbnail = Intern("GUI/Extras/%s", rows[i].mThumb);
    item.mpCaption = Intern("EXTRAS_MOVIE_%s_CAPTION_%02d", rows[i].mCaption, rows[i].mNumber);
    item.mpLockedCaption = Intern("EXTRAS_MOVIE_%s_CAPTION_LOCKED_%02d", rows[i].mCaption, rows[i].mNumber);
    item.mpFullPicture = Intern("Movies/Extras/%s", rows[i].mMovie);
  }
  movies.mItemCount = 20;

  for (int32_t g = 0; g < kExtrasGalleryCount; ++g) {
    const int32_t count = sGalleries[g].mItemCount;
    if (count < 1 || count > ExtrasGallery::kMaxItems) {
      DebugPrintf("Extras: gallery %d holds %d items, not 1 to %d; it is emptied\n", int(g), int(count),
                  int(ExtrasGallery::kMaxItems));
      // An emptied gallery is still returned by GetExtrasGallery, with its title and layout but no
      // items, so a reader has to cope with a count of 0.
      sGalleries[g].mItemCount = 0;
    }
  }
  sBuilt = true;
}

}  // namespace

const ExtrasCategory kExtrasCategories[kExtrasCategoryCount] = {
    {"EXTRAS_PHOTO", "EXTRAS_CATEGORY_PHOTOS"},
    {"EXTRAS_VIDEO", "EXTRAS_CATEGORY_MOVIES"},
    {"EXTRAS_RIDERS", "EXTRAS_CATEGORY_RIDERS"},
};

// The number in a row is not its index: quillo is at index 1 but has value number 5, so its texts
// are named like "BIO_NAME_RIDER5". Callers pass the index, and ValueName looks up the number.
const ExtrasRider kExtrasRiders[kExtrasRiderCount] = {
    {167, "GUI/Extras/bio_morcar", 1, "BIO_HINT_MORCAR"},  {168, "GUI/Extras/bio_quillo", 5, "BIO_HINT_QUILLO"},
    {169, "GUI/Extras/bio_hesket", 2, "BIO_HINT_HESKETH"}, {170, "GUI/Extras/bio_vellum", 4, "BIO_HINT_VELLUM"},
    {171, "GUI/Extras/bio_jolter", 3, "BIO_HINT_JOLTER"},
};

// Rows appear on the bios screen in this order. A heading is set only on the first field of a
// section, which makes four sections.
const ExtrasBioField kExtrasBioFieldTable[kExtrasBioFields] = {
    {"BIO_TEMPLATE_NAME", "NAME", "BIO_HEADING_BASICS"},
    {"BIO_TEMPLATE_DOB", "DOB", nullptr},
    {"BIO_TEMPLATE_HEIGHT", "HEIGHT", nullptr},
    {"BIO_TEMPLATE_WEIGHT", "WEIGHT", nullptr},
    {"BIO_TEMPLATE_BORN", "BORN", nullptr},
    {"BIO_TEMPLATE_LIVE", "LIVE", nullptr},
    {"BIO_TEMPLATE_MOVIE", "MOVIE", "BIO_HEADING_KICKINGBACK"},
    {"BIO_TEMPLATE_BAND", "BAND", nullptr},
    {"BIO_TEMPLATE_HOBBIES", "HOBBIES", nullptr},
    {"BIO_TEMPLATE_POISON", "POISON", nullptr},
    {"BIO_TEMPLATE_PETHATE", "PETHATE", nullptr},
    {"BIO_TEMPLATE_PHRASE", "PHRASE", nullptr},
    {"BIO_TEMPLATE_TATTOO", "TATTOO", nullptr},
    {"BIO_TEMPLATE_BIKE", "BIKE", nullptr},
    {"BIO_TEMPLATE_LAID", "LAID", "BIO_HEADING_DEVIL"},
    {"BIO_TEMPLATE_CHICK", "CHICK", nullptr},
    {"BIO_TEMPLATE_POSITION", "POSITION", nullptr},
    {"BIO_TEMPLATE_DEVIL", "DEVIL", nullptr},
    {"BIO_TEMPLATE_TRICK", "TRICK", "BIO_HEADING_MX"},
    {"BIO_TEMPLATE_EVENT", "EVENT", nullptr},
    {"BIO_TEMPLATE_INJURY", "INJURY", nullptr},
    {"BIO_TEMPLATE_MOVIES", "MOVIES", nullptr},
    {"BIO_TEMPLATE_AWARDS", "AWARDS", nullptr},
};

// The range test comes first, so a bad index returns null without building the tables. A valid
// pointer stays good for the run, since the array is static.
const ExtrasGallery* GetExtrasGallery(int32_t index) {
  if (index < 0 || index >= kExtrasGalleryCount) return nullptr;
  if (!sBuilt) Build();
  return &sGalleries[index];
}

bool IsExtrasItemUnlocked(int32_t item) { return UnlockManager::Get().IsUnlocked(item, false); }
