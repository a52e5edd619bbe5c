// The bonus games page.
#include "frontend/map/cBonusGamesPage.h"

#include <cstdio>
#include <initializer_list>
#include <new>
#include <tuple>

#include "Kiln/DebugOutput.h"
#include "frontend/map/MapText.h"
#include "frontend/menus/Menus.h"
#include "frontend/spine/Spine.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"
#include "render/texstore/Texstore.h"

namespace {

// Runs the bonus games menu from two parallel tables, one for what is shown and one for what is
// started, both indexed by mSelected. The constructor builds the widgets, and Update keeps the
// ticker looping and opens the input gate. HandleInput moves mSelected and the visible list
// together, then refreshes the description and picture. OnAccept turns the selected row into
// writes to the shared game setup and sends a code to the owning state, while OnBack only sends a
// code. Widgets that cannot be created or added become null, so later uses check their pointers
// first.
struct Game {
  const char* mLabel;
  const char* mDescription;
  const char* mPicture;
};

constexpr Game kGames[cBonusGamesPage::kGameCount] = {
    {"BONUSGAME_GYM", "BONUSGAME_GYM_DESC", "GUI/bonus_games_can01"},
    {"BONUSGAME_LONG", "BONUSGAME_LONG_DESC", "GUI/bonus_games_can01"},
    {"BONUSGAME_BOUNCE", "BONUSGAME_BOUNCE_DESC", "GUI/bonus_games_can01"},
    {"BONUSGAME_BIKESMASH", "BONUSGAME_BIKESMASH_DESC", "GUI/bonus_games_can01"},
    {"BONUSGAME_TRIKE", "BONUSGAME_TRIKE_DESC", "GUI/bonus_games_can01"},
    {"BONUSGAME_LAWNMOWER", "BONUSGAME_LAWNMOWER_DESC", "GUI/bonus_games_can01"},
    {"BONUSGAME_DODGEM", "BONUSGAME_DODGEM_DESC", "GUI/bonus_games_can01"},
    {"BONUSGAME_BEACHBUGGY", "BONUSGAME_BEACHBUGGY_DESC", "GUI/bonus_games_can01"},
    {"BONUSGAME_GOLFKART", "BONUSGAME_GOLFKART_DESC", "GUI/bonus_games_can01"},
    {"BONUSGAME_MINICAR", "BONUSGAME_MINICAR_DESC", "GUI/bonus_games_can01"},
    {"BONUSGAME_GOKART", "BONUSGAME_GOKART_DESC", "GUI/Bonus_GoKart"},
    {"BONUSGAME_BUBBATRUCK", "BONUSGAME_BUBBATRUCK_DESC", "GUI/Bonus_GoKart"},
    {"BONUSGAME_ICECREAMVAN", "BONUSGAME_ICECREAM_DESC", "GUI/Bonus_GoKart"},
    {"BONUSGAME_SKIJUMP", "BONUSGAME_SKIJUMP_DESC", "GUI/bonus_games_can01"},
};

// Decides which branch OnAccept takes. kFixedPlayers takes the count from the row, kAskPlayers
// takes it from the question, kFirstEntry fills selection 0 only, and kNothing starts no game.
enum Setup : int32_t { kNothing, kFixedPlayers, kAskPlayers, kFirstEntry };

// What OnAccept copies into the setup for one game. mPlayers is 0 where the question supplies the
// count, and mScript is read only for the two contest kinds, so it may be null for kFirstEntry.
struct Row {
  Setup mSetup;
  int32_t mPlayers;
  uint32_t mClass;
  const char* mVehicle;
  const char* mCharacter;
  int32_t mMissionType;
  const char* mScript;
};

// Must stay in the same order as kGames, because one index reads both: index 10 is the go-kart
// caption there and QX_Kart_1 here. The null names in kNothing rows never reach FillEntry, since
// OnAccept leaves those rows out.
constexpr Row kRows[cBonusGamesPage::kGameCount] = {
    {kFixedPlayers, 2, 2, "QX_Moto_1", "Rider", 15, "scripts\\GymContest.lua"},
    {kAskPlayers, 0, 2, "QX_Moto_1", "Rider", 13, "scripts\\stuntlongjump.lua"},
    {kAskPlayers, 0, 5, "Voviv", "Voviv", 14, "scripts\\stuntbubbabounce.lua"},
    {kNothing, 0, 0, nullptr, nullptr, 0, nullptr},
    {kFirstEntry, 1, 6, "QX_Trike_1", "Voviv", 4, nullptr},
    {kNothing, 0, 0, nullptr, nullptr, 0, nullptr},
    {kNothing, 0, 0, nullptr, nullptr, 0, nullptr},
    {kFirstEntry, 1, 3, "Beech_Buggy", "Rider", 6, nullptr},
    {kNothing, 0, 0, nullptr, nullptr, 0, nullptr},
    {kNothing, 0, 0, nullptr, nullptr, 0, nullptr},
    {kFirstEntry, 1, 3, "QX_Kart_1", "Rider", 3, nullptr},
    {kFirstEntry, 1, 4, "Voviv_Truck", "Voviv", 5, nullptr},
    {kNothing, 0, 0, nullptr, nullptr, 0, nullptr},
    {kAskPlayers, 0, 2, "QX_Moto_1", "Rider", 11, "scripts\\stuntcontest.lua"},
};

constexpr float kTickerY = -0.5540265f;
constexpr float kTickerHeight = 0.111111f;
constexpr float kTickerScale = 0.55f;
constexpr float kFade = 0.5f;
constexpr int32_t kCostFigure = 1234;
const cARGB kText{0.949f, 0.863f, 0.663f, 1.0f};

// One override for the whole program, not one per page. It stays in force until it is set back to
// null.
cBonusGamesPage::PlayerCountQuestion sQuestion = nullptr;

// Returns the zero-based option index, or -1 for no answer. A box that cannot be allocated gives
// the same -1 as one closed without a choice, so the caller has a single failure case.
int32_t AskPlayerCount() {
  if (sQuestion != nullptr) return sQuestion();
  cScalingMessageBox* box = new (std::nothrow) cScalingMessageBox(2, 0, 0.0f, 0);
  if (box == nullptr) return -1;
  // Preset to "no answer", because the box gets this local's address and may close without writing
  // to it. The call to Show has to block for that address to stay valid.
  int32_t answer = -1;
  box->SetTitle(maptext::Text("BONUSGAME_NOOFPLAYERS"));
  box->AddOption("1");
  box->AddOption("2");
  box->SetResultTarget(&answer);
  box->Show();
  return answer;
}

// The index is both the slot in mSelections and the controller port, so player 0 uses port 0 and
// player 1 uses port 1. The row must have non-null names.
void FillEntry(GameSetup& setup, int32_t index, const Row& row) {
  PlayerSelection& entry = setup.mSelections[index];
  entry.mVehicleClass = row.mClass;
  entry.SetVehicleName(row.mVehicle);
  entry.SetCharacterName(row.mCharacter);
  entry.mControllerType = kControllerPad;
  entry.mPort = uint32_t(index);
}

// Hands a new child to its parent and returns the pointer to keep. If the parent refuses it, the
// child is deleted and null comes back, so callers must store the result over their old pointer or
// it would dangle.
template <typename T>
T* Adopt(cDisplayObject* parent, T* child) {
  if (child == nullptr) return nullptr;
  if (!parent->AddChild(child, 0)) {
    delete child;
    return nullptr;
  }
  child->SetVisible(true);
  return child;
}

// Takes over the strategy whatever happens: without an owner, or when the owner refuses it, the
// strategy is deleted and null returned. Callers can therefore pass a fresh allocation straight
// in, even a failed one, as deleting null does nothing.
template <typename S>
S* Attach(cDisplayObject* owner, S* strategy, uint32_t flags) {
  if (owner == nullptr || strategy == nullptr || !owner->AddStrategy(strategy, flags)) {
    delete strategy;
    return nullptr;
  }
  return strategy;
}

}  // namespace

// Passing null brings back the message box.
void cBonusGamesPage::SetPlayerCountQuestion(PlayerCountQuestion question) { sQuestion = question; }

// The look-ups fall back to the go-kart row, as the game's do.
const char* cBonusGamesPage::GetLabel(int32_t game) {
  return kGames[game >= 0 && game < kGameCount ? game : kFirstGame].mLabel;
}
const char* cBonusGamesPage::GetDescription(int32_t game) {
  return kGames[game >= 0 && game < kGameCount ? game : kFirstGame].mDescription;
}
const char* cBonusGamesPage::GetPicture(int32_t game) {
  return kGames[game >= 0 && game < kGameCount ? game : kFirstGame].mPicture;
}

// Works in a fixed order: create the widgets, style them, add them to the page, then attach
// strategies to those that were accepted. The Attach calls rely on Adopt having already replaced
// refused widgets with null.
cBonusGamesPage::cBonusGamesPage(const char* pageID, const cRect& rect) : cFrontEndPage(rect, pageID, false) {
  using maptext::Pixels;
  cTextureManager* textures = GetTextureManager();
  // The extra search path is in force only while the page is built. The matching RemovePath at the
  // end must stay paired with this call, or the path would remain for later texture look-ups.
  if (textures != nullptr) textures->GetSearchPaths().AddPath("FrontEnd/GUI");
  if (cTextRenderer* renderer = GetTextRenderer()) renderer->mpFont = renderer->GetFontRegister(0);
  SetBackground("gui/bground_texture1");
  const int32_t title = MenuStringId("BONUSGAME_TITLE");
  if (title >= 0) SetTitle(uint32_t(title), 1);

  mpTextBar = new (std::nothrow) cDOWidget(Pixels(0, 198, 338, 36), "ID_TEXTBAR", "GUI/menu_bar1", nullptr, 1.0f);
  mpWire = new (std::nothrow) cDOWidget(Pixels(0, 300, 640, 128), "ID_BARBEDWIRE", "gui/barbed_wire", 5.0f, 1.0f, 1.0f);
  mpTicker =
      new (std::nothrow) cDOLabel(cRect{-5.0f, kTickerY, 4.0f, kTickerHeight}, "ID_SCROLLINGTEXT", kTickerScale, 0);
  mpPicture =
      new (std::nothrow) cDOWidget(Pixels(233, 111, 408, 207), "ID_BONUS_PIC", GetPicture(mSelected), nullptr, 1.0f);
  mpMoneyTab = new (std::nothrow) cDOWidget(Pixels(432, 48, 165, 48), "ID_MONEYTAB", "gui/money_tab", nullptr, 1.0f);
  // Six digits with leading zeros: 1234 becomes "001234", which with its terminator takes 7 of the
  // 16 bytes.
  std::snprintf(mCost, sizeof mCost, "%06d", kCostFigure);
  mpCostFigure = new (std::nothrow) cDOLabel(Pixels(496, 32, 165, 48), "ID_COSTTEXT", 0.5f, 0);
  mpCostCaption = new (std::nothrow) cDOLabel(Pixels(503, 280, 89, 32), "ID_COSTTEXT", 0.85f, 0);
  // Gives the three labels one flat colour by setting top and bottom alike. Only the cost caption
  // uses layout 1. A label without a text strategy is skipped.
  for (auto [label, scale, layout] : {std::tuple<cDOLabel*, float, uint32_t>{mpTicker, kTickerScale, 0u},
                                      std::tuple<cDOLabel*, float, uint32_t>{mpCostFigure, 0.5f, 0u},
                                      std::tuple<cDOLabel*, float, uint32_t>{mpCostCaption, 0.85f, 1u}}) {
    if (label == nullptr || label->mpTextStrategy == nullptr) continue;
    label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = kText;
    label->mpTextStrategy->mLayout = layout;
    label->mpTextStrategy->SetTextSize(scale);
  }
  if (mpCostFigure != nullptr) mpCostFigure->SetText(mCost);
  if (mpCostCaption != nullptr) mpCostCaption->SetText(maptext::Text("BONUSGAME_COST"));
  if (mpPicture != nullptr) mpPicture->SetAlphaFade(kFade);
  if (mpMoneyTab != nullptr) mpMoneyTab->SetAlphaFade(kFade);
  if (mpCostFigure != nullptr) mpCostFigure->SetAlphaFade(kFade);
  if (mpCostCaption != nullptr) mpCostCaption->SetAlphaFade(kFade);

  // Each pointer is overwritten with Adopt's result, so a widget the page refused reads as null
  // from here on.
  mpWire = Adopt(this, mpWire);
  mpTicker = Adopt(this, mpTicker);
  mpPicture = Adopt(this, mpPicture);
  mpTextBar = Adopt(this, mpTextBar);
  mpMoneyTab = Adopt(this, mpMoneyTab);
  mpCostCaption = Adopt(this, mpCostCaption);
  mpCostFigure = Adopt(this, mpCostFigure);

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, MenuStringId("SELECT"), true);
    mpLegend->SetEntry(6, MenuStringId("BACK"), true);
    mpLegend->SetEntry(0, -1, true);
    for (int32_t entry : {7, 6}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kFade);
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kFade);
    }
    mpLegend = Adopt(this, mpLegend);
  }

  mpList = new (std::nothrow) cMenuList(0, cRect{-0.685f, -0.0433f, 0.888f, 0.222222f}, kGameCount, 0, 0.66f, 1, 0.85f);
  // The list is added to the page only once its items are built and captioned. If building or
  // adding fails it is deleted, and the page carries on with mSelected alone.
  if (mpList != nullptr && mpList->Build("Init\\White", kGameCount, 0.0f, 256.0f, 16.0f, -1)) {
    // The item pictures are a plain white strip a third as tall as a label:
    // drawn, they strike through the selected text. Only the captions show.
    mpList->mOpaqueSprite = 1;
    for (int32_t i = 0; i < kGameCount; ++i) mpList->SetItemString(maptext::Text(GetLabel(i)), i);
    if (!AddChild(mpList, cDisplayObjectList::kAddWithFocus)) {
      delete mpList;
      mpList = nullptr;
    }
  } else {
    delete mpList;
    mpList = nullptr;
  }
  if (mpList != nullptr) {
    for (int32_t i = 0; i < kGameCount; ++i) {
      // All items start with data and state 0, whatever Build left in them.
      mpList->SetItemData(i, 0);
      mpList->SetItemState(i, 0);
    }
    // Must match the starting value of mSelected. The two selections are stored separately and are
    // later moved by equal steps.
    mpList->SetSelection(kFirstGame);
    mpList->SetItemColours(1.0f, 0.757f, 0.0118f, 1.0f, 1.0f, 0.757f, 0.0118f, 1.0f);
    mpList->SetOtherItemColours(kText.r, kText.g, kText.b, 1.0f, kText.r, kText.g, kText.b, 1.0f);
    mpList->SetMarkedItemColour(0.51f, 0.506f, 0.506f, 1.0f);
    mpList->CreateDisabledIcons("gui/padlock", 26.0f, 26.0f, 1);
    mpListSlide = Attach(mpList, new (std::nothrow) cDSSlide(-0.685f, 1.222222f, 1, 0.5f, cDSSlide::kSlideIn, 0.0f), 0);
  }
  if (mpTextBar != nullptr) {
    mpTitleZoom =
        Attach(mpTextBar, new (std::nothrow) cDSSlideAndZoom(0.5f, 0.0f, 0.0f, 0.001f, cDSSlideAndZoom::kScaleBoth),
               cDisplayObject::kStrategyAtFront);
  }
  if (mpTicker != nullptr) {
    mpTickerSlide =
        Attach(mpTicker, new (std::nothrow) cDSSlide(1.0f, kTickerY, 1, 20.0f, cDSSlide::kSlideWhenTriggered, 0.0f), 0);
  }
  // The description is laid out before the slide is triggered, so the first pass already runs with
  // the measured width.
  LayoutTicker(mSelected, kTickerScale);
  if (mpTickerSlide != nullptr) mpTickerSlide->mTriggered = 1;
  mZedOffset = kZedOffset;
  if (textures != nullptr) textures->GetSearchPaths().RemovePath("FrontEnd/GUI");
}

// Puts the game's description into the ticker, sizes the label to the text and moves it back to
// the start position. The slide's progress is left alone, so the caller resets and triggers it.
void cBonusGamesPage::LayoutTicker(int32_t game, float scale) {
  if (mpTicker == nullptr) return;
  const char* text = maptext::Text(GetDescription(game));
  mpTicker->SetText(text);
  float width = 0.0f;
  if (cTextRenderer* renderer = GetTextRenderer()) {
    // The measuring scale has to equal the drawing scale set below, or the label's width would not
    // fit its text. With no renderer or a failed measurement the width stays 0.
    renderer->mXScale = renderer->mYScale = scale;
    cTextRenderer::Bounds bounds{};
    if (renderer->MeasureText(text, &bounds)) width = bounds.mWidth;
  }
  mpTicker->SetPosition(-5.0f, kTickerY);
  mpTicker->SetSize(width, kTickerHeight);
  if (mpTicker->mpTextStrategy != nullptr) mpTicker->mpTextStrategy->SetTextSize(scale);
}

// Switches off the three animations when the page is being left. Nothing in this class enables
// them again.
void cBonusGamesPage::StopStrategies() {
  for (cDisplayStrategy* strategy :
       {static_cast<cDisplayStrategy*>(mpTickerSlide), static_cast<cDisplayStrategy*>(mpListSlide),
        static_cast<cDisplayStrategy*>(mpTitleZoom)}) {
    if (strategy != nullptr) strategy->SetEnabled(false);
  }
}

UpdateResult cBonusGamesPage::Update(float dt) {
  if (mpLegend != nullptr) {
    // A game counts as open when its mark is 0, and also when there is no list or no mark array.
    // OnAccept uses the same test, so the select hint shows exactly when the game is not locked.
    const bool open = mpList == nullptr || mpList->mMarks.Get() == nullptr || mpList->mMarks[mSelected] == 0;
    if (cDOWidget* icon = mpLegend->GetEntryIcon(7)) icon->SetVisible(open);
    if (cDOLabel* text = mpLegend->GetEntryText(7)) text->SetVisible(open);
  }
  // Both ends count as "not running": 0 is a slide that has not started and 1 is one that has
  // finished. Either way it is started from the beginning, which makes the description loop;
  // values in between are left to run.
  if (mpTickerSlide != nullptr && (mpTickerSlide->mProgress == 0.0f || mpTickerSlide->mProgress == 1.0f)) {
    mpTickerSlide->mProgress = 0.0f;
    mpTickerSlide->mAlphaFactor = 1.0f;
    mpTickerSlide->mTriggered = 1;
  }
  // Set here and not in the constructor, so a press that arrives before the first update is turned
  // away.
  mbInputReady = 1;
  return cFrontEndPage::Update(dt);
}

// The legend is laid out before the base class draws, so this frame already uses the new layout.
void cBonusGamesPage::Render(const cDisplayContext& context) {
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
}

// Returns false only while input is not ready. Releases and unused actions return true, which
// counts them as handled.
bool cBonusGamesPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (event.mPressed == 0 || event.mAction > kActionRight) return true;
  switch (event.mAction) {
    case kActionSelect: return OnAccept(event);
    case kActionCancel: return OnBack(event);
    case kActionUp:
      PlayMenuNavigate();
      // Wraps at both ends: up from 0 goes to 13, and down from 13 goes to 0. The list is stepped
      // the same way to stay on the same game.
      mSelected = mSelected == 0 ? kGameCount - 1 : mSelected - 1;
      if (mpList != nullptr) mpList->Step(-1);
      break;
    case kActionDown:
      PlayMenuNavigate();
      mSelected = mSelected == kGameCount - 1 ? 0 : mSelected + 1;
      if (mpList != nullptr) mpList->Step(1);
      break;
    default: return true;
  }
  if (mpTickerSlide != nullptr) {
    // Rewound before the new text is laid out and triggered only afterwards, so the new
    // description starts from its beginning and not from the old one's progress.
    mpTickerSlide->mProgress = 0.0f;
    mpTickerSlide->mAlphaFactor = 1.0f;
  }
  LayoutTicker(mSelected, kTickerScale);
  if (mpTickerSlide != nullptr) mpTickerSlide->mTriggered = 1;
  if (mpPicture != nullptr && mpPicture->mpSprite != nullptr)
    mpPicture->mpSprite->SetTextureByName(GetPicture(mSelected));
  return true;
}

// Checks readiness and the press itself, since it can be called without going through HandleInput.
// The setup is written only in the two starting branches; the remaining cases just log a reason.
bool cBonusGamesPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (event.mPressed != 0) {
    PlayMenuAccept();
    const bool open = mpList == nullptr || mpList->mMarks.Get() == nullptr || mpList->mMarks[mSelected] == 0;
    const Row& row = kRows[mSelected >= 0 && mSelected < kGameCount ? mSelected : kFirstGame];
    GameSetup& setup = GetGameSetup();
    int32_t players = row.mPlayers;
    // A locked game never brings up the question. Adding 1 turns the answer into a count: 0 gives
    // one player, 1 gives two, and -1 gives 0, which the contest test below rejects.
    if (open && row.mSetup == kAskPlayers) players = AskPlayerCount() + 1;
    const bool contest = row.mSetup == kFixedPlayers || (row.mSetup == kAskPlayers && (players == 1 || players == 2));
    if (open && contest) {
      // Reached only with a usable player count, so a closed question changes neither the mode nor
      // the setup.
      CurrentGameMode = 4;
      setup.mPlayerCount = players;
      SetMissionScript(row.mScript);
      // Each player's pad is the one of its entry; the pages after this one
      // (vehicle select asks each player in turn) take only acting pads, and
      // only the pad that pressed acts so far.
      for (int32_t i = 0; i < players; ++i) {
        FillEntry(setup, i, row);
        ControllerPortManager::Get().Add(i);
      }
      setup.mMissionType = row.mMissionType;
      setup.mMissionSlot = 1;
      maptext::Send(this, kCodeAccept);
    } else if (open && row.mSetup == kFirstEntry) {
      // This branch writes only selection 0 and the mission type. Game mode, player count, script
      // and mission slot keep the values they had.
      FillEntry(setup, 0, row);
      setup.mMissionType = row.mMissionType;
      maptext::Send(this, kCodeAccept);
    } else {
      DebugPrintf("Bonus games: game %d not started (%s)\n", int(mSelected),
                  !open                    ? "locked"
                  : row.mSetup == kNothing ? "no game behind it"
                                           : "no player count chosen");
    }
  }
  // Runs after a refused game as well as after a started one.
  StopStrategies();
  return cDisplayObject::OnAccept(event);
}

// Sends the back code without touching the game setup.
bool cBonusGamesPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  StopStrategies();
  PlayMenuCancel();
  maptext::Send(this, kCodeBack);
  // The base back runs the virtual accept, which would be this page's.
  return cDisplayObject::OnAccept(event);
}
