// The party games over a fake world: the letter game's rounds, the tag
// chase's immunity, hand-overs and ranking, the bonus games' turns and
// leader, and the ragdoll contest's fixed contact scores.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/controls/Controls.h"
#include "game/modes/GameModes.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"

namespace {

// One simulated frame lasts a tenth of a second, so frame counts below turn into seconds by
// dividing by ten: 29 frames are 2.9 s, 400 frames are 40 s.
constexpr float kFrame = 0.1f;

// Up to four players with everything the modes read held in plain fields.
class FakeWorld : public PartyWorld {
 public:
  struct Rider {
    int32_t mPort = 0;
    bool mCrashed = false;
    bool mRagdoll = false;
    bool mGrounded = true;
    bool mRespotted = false;
    bool mLocked = false;
    float mSpeed = 0.0f;
    // Holds the last scale passed to ScaleTuning. Zero means never scaled or restored since, which
    // lets the tag tests read a handicap straight from this field.
    float mTuning = 0.0f;
    cVector3 mPosition{0.0f, 0.0f, 0.0f};
    float mContacts[10] = {};
    int32_t mContactCount = 0;
  };

  // Registers itself as the global party world, so it has to be built before the mode under test.
  // Riders start 100 units apart on the x axis, which keeps them from touching until a test moves
  // them.
  explicit FakeWorld(int32_t count) : mCount(count) {
    for (int32_t i = 0; i < count; ++i) {
      mRiders[i].mPort = i;
      mRiders[i].mPosition = cVector3(100.0f * static_cast<float>(i), 0.0f, 0.0f);
    }
    SetPartyWorld(this);
  }
  // Each test declares its world ahead of its mode, so the mode is destroyed first and the global
  // pointer is still valid while that happens.
  ~FakeWorld() override { SetPartyWorld(nullptr); }

  // Finds the slot by pointer subtraction without a check, so the player must be an element of
  // this world's mPlayers.
  Rider& Of(Player& player) { return mRiders[&player - mPlayers]; }
  // Compares addresses among the first mCount players and yields -1 for anything else, including
  // array elements beyond the count.
  int32_t SlotOf(const void* player) const {
    for (int32_t i = 0; i < mCount; ++i) {
      if (player == &mPlayers[i]) return i;
    }
    return -1;
  }

  // The array has four elements whatever the count. Slots from mCount on give null, so a mode sees
  // just the players the test asked for.
  Player* GetPlayer(int32_t slot) override { return slot >= 0 && slot < mCount ? &mPlayers[slot] : nullptr; }
  int32_t GetPadPort(Player& player) override { return Of(player).mPort; }
  void SetInputLocked(Player& player, bool locked) override { Of(player).mLocked = locked; }
  bool IsCrashed(Player& player) override { return Of(player).mCrashed; }
  // A crash stays set until a mode clears it here or the test resets the field; time alone does
  // not lift it. The respot flag further down works the same way.
  void ClearCrashed(Player& player) override { Of(player).mCrashed = false; }
  bool IsRagdollActive(Player& player) override { return Of(player).mRagdoll; }
  float GetSpeed(Player& player) override { return Of(player).mSpeed; }
  bool GetBodyPose(Player& player, cVector3* position, cMatrix33* orientation) override {
    *position = Of(player).mPosition;
    *orientation = kMatrix33Identity;
    return true;
  }
  bool IsBodyGrounded(Player& player) override { return Of(player).mGrounded; }
  // Gives the same point as GetBodyPose, so rider and vehicle are in one place and a test has a
  // single position to move.
  bool GetRiderPosition(Player& player, cVector3* position) override {
    *position = Of(player).mPosition;
    return true;
  }
  float GetVehicleSize(Player&) override { return 1.0f; }
  float GetHeading(Player&) override { return 0.0f; }
  void ScaleTuning(Player& player, float scale) override { Of(player).mTuning = scale; }
  void RestoreTuning(Player& player) override { Of(player).mTuning = 0.0f; }
  // Hands out 0, 1, 2 and so on, so two markers of one world do not share a handle.
  int32_t AddMarker(const cVector3&) override { return mMarkers++; }
  void SetMarkerKind(int32_t, bool) override {}
  void MoveMarker(int32_t, const cVector3&) override {}
  // The count is how the tests notice a new turn: PlayAttempt waits for it to rise, and the bonus
  // game test expects exactly one call per turn.
  void FollowWithViewport(Player&, bool) override { ++mTurns; }
  void SendSessionEvent(int32_t) override {}
  void ResetTurnCounters(Player&) override {}
  // A constant, so whatever a mode derives from the clock comes out the same on every run.
  uint32_t GetClockCount() override { return 12345u; }
  void ShowMessage(const char*) override {}
  void SetScoreTablePlayers(int32_t) override {}
  void SetScoreTableScore(int32_t, float) override {}
  // Reports that no respot point was set. FadeWorld overrides this for the test that needs
  // selections to work.
  bool SetRespotEntity(Player&, uint32_t, bool) override { return false; }
  void RequestRespot(Player&) override {}
  void RespotNow(Player&) override {}
  bool IsRespotted(Player& player) override { return Of(player).mRespotted; }
  void ClearRespotted(Player& player) override { Of(player).mRespotted = false; }
  bool CrashesEnabled(Player&) override { return true; }
  void StartBail(Player& player) override { Of(player).mCrashed = true; }
  float GetRagdollMeanSpeed(Player&) override { return 0.0f; }
  // Copies no more than the capacity but returns the full contact count, so the result can exceed
  // the number of speeds written.
  int32_t GetRagdollContactSpeeds(Player& player, float* speeds, int32_t capacity) override {
    const Rider& rider = Of(player);
    for (int32_t i = 0; i < rider.mContactCount && i < capacity; ++i) speeds[i] = rider.mContacts[i];
    return rider.mContactCount;
  }
  void LoadIcon(const char*) override {}
  void PlaceIcon(const cVector3&, float, bool) override {}
  void FreeIcon() override {}

  int32_t mCount;
  Player mPlayers[4];
  Rider mRiders[4];
  int32_t mMarkers = 0;
  int32_t mTurns = 0;
};

// Ends a hair early because repeated addition of 0.1f is inexact: for 0.3 s the frames start at 0,
// 0.1 and 0.2, and a sum just under 0.3 must not add a fourth. The mode's state is not looked at,
// so updates continue even after it has finished.
void Step(GameMode& mode, float seconds) {
  for (float t = 0.0f; t < seconds - 1e-4f; t += kFrame) mode.Update(kFrame);
}

class PartyModesTest : public ::testing::Test {
 protected:
  // The game setup is global. Without the reset a value such as the one-minute limit of the tag
  // tests would carry over into the next test.
  void TearDown() override { GetGameSetup().Reset(); }
};

// ---- The letter game ----

// Runs the holder's attempt to its end with the given best combo: the
// pauses, the attempt timing out without a combo, and the judging.
void PlayAttempt(EliminationMode& game, FakeWorld& world, int32_t combo) {
  Player* holder = game.GetHolder();
  // A failed ASSERT leaves this helper but not the test that called it, so the caller carries on
  // with its next line.
  ASSERT_NE(holder, nullptr);
  // Written before the pauses have run, so the value has to last until the judging at the end of
  // the attempt.
  holder->Combo().mBestCombo = combo;
  const int32_t turns = world.mTurns;
  // The next turn's viewport call marks the end of this one. The limit of 400 frames, or 40 s,
  // turns a stuck game into a failure instead of an endless loop.
  for (int32_t frame = 0; frame < 400 && world.mTurns == turns; ++frame) {
    // The attempt that ends the game is followed by no further turn, so the count would not rise
    // and the check after the loop would fail.
    if (game.Update(kFrame) == GameMode::kStateFinished) return;
  }
  ASSERT_GT(world.mTurns, turns) << "the attempt never ended";
}

// Three attempts are traced: 100 sets the mark, 100 equals it and passes, 40 falls short. The
// failure costs a letter, clears the mark to 0 and brings both players back into play.
TEST_F(PartyModesTest, TwoPlayerEliminationResetsTheScoreAfterEveryFailureAndATiePasses) {
  FakeWorld world(2);
  EliminationMode game;
  EXPECT_STREQ(game.GetWord(), "LOSER") << "without a string table";
  game.SetupParticipants();
  game.Begin();
  Player* first = game.GetHolder();
  PlayAttempt(game, world, 100);
  EXPECT_EQ(game.GetScoreToPass(), 100);
  Player* second = game.GetHolder();
  ASSERT_NE(second, first);
  // The second player ties: it stays in play and sets the same score.
  PlayAttempt(game, world, 100);
  EXPECT_EQ(game.GetScoreToPass(), 100);
  EXPECT_EQ(game.GetHolder(), first);
  // The first fails: a letter, and with one player left the round restarts.
  PlayAttempt(game, world, 40);
  EXPECT_EQ(game.GetScoreToPass(), 0);
  // Adds up the letters of all records instead of picking the loser's, so the check does not
  // depend on the order in which participants are stored.
  int32_t letters = 0;
  for (int32_t i = 0; i < game.GetParticipantCount(); ++i) {
    letters += game.GetParticipant(i).mLetters;
    EXPECT_EQ(game.GetParticipant(i).mbInPlay, 1u);
  }
  EXPECT_EQ(letters, 1);
}

// The in-game slow motion takes the holder's controls in the letter game and
// the session's first local player (none here) otherwise.
TEST_F(PartyModesTest, SlowMotionFollowsTheLetterGamesHolder) {
  FakeWorld world(2);
  InGameServices services;
  // Starts at -1 so that the zeros expected below prove that the call wrote both values.
  float slower = -1.0f;
  float faster = -1.0f;
  // Asked before any letter game exists, so there is no holder to take controls from and the call
  // has to refuse.
  EXPECT_FALSE(services.GetSlowMotionControls(true, &slower, &faster)) << "no game yet";
  EliminationMode game;
  game.SetupParticipants();
  game.Begin();
  Player* holder = game.GetHolder();
  ASSERT_NE(holder, nullptr);
  // The controls are read through the holder's driver, which a bare player lacks. The pad is at
  // rest, hence 0 for both directions.
  holder->mpDriver = new PadDriver(holder);
  EXPECT_TRUE(services.GetSlowMotionControls(true, &slower, &faster));
  EXPECT_EQ(slower, 0.0f);
  EXPECT_EQ(faster, 0.0f);
  EXPECT_FALSE(services.GetSlowMotionControls(false, &slower, &faster));
}

TEST_F(PartyModesTest, TheGameEndsWhenOnePlayerSpellsTheWord) {
  FakeWorld world(2);
  EliminationMode game;
  game.SetupParticipants();
  game.Begin();
  Player* loser = &world.mPlayers[1];
  // Forty turns is only a ceiling. The game is expected to finish long before, once the five
  // letters of the default word are collected.
  for (int32_t turn = 0; turn < 40 && game.GetState() != GameMode::kStateFinished; ++turn) {
    // The holder is looked up afresh each turn, since the order of play is the game's choice: slot
    // 1 makes no combo at all, the other player scores 100 each time.
    PlayAttempt(game, world, game.GetHolder() == loser ? 0 : 100);
  }
  ASSERT_EQ(game.GetState(), GameMode::kStateFinished);
  for (int32_t i = 0; i < game.GetParticipantCount(); ++i) {
    const EliminationMode::Participant& record = game.GetParticipant(i);
    // Matches on the stored slot, not on the index of the record. Slot 1 must have one letter for
    // each of the five in the word and its opponent none.
    EXPECT_EQ(record.mLetters, record.mSlot == 1 ? 5 : 0);
  }
  char line[32];
  game.FormatHolderLine(line, sizeof line);
  EXPECT_STREQ(line, "LOSER");
}

TEST_F(PartyModesTest, TheWordIsCutToSevenBytesOnACharacterBoundary) {
  struct Case {
    const char* mText;
    const char* mWord;
  };
  // The two accented cases are both eight bytes long. In the first the letter takes bytes 7 and 8,
  // so a cut at seven would leave half of it and the word shrinks to six. In the second it takes
  // bytes 6 and 7, so the cut falls right behind it and just the Z is lost.
  const Case cases[] = {
      {"NUMPTY", "NUMPTY"},
      {"ABCDEFGHIJ", "ABCDEFG"},
      {"ABCDEF\xC3\xA9", "ABCDEF"},  // the two-byte letter would be split
      {"ABCDE\xC3\xA9Z", "ABCDE\xC3\xA9"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[EliminationMode::kWordBytes];
    EliminationMode::CutWord(c.mText, out);
    EXPECT_STREQ(out, c.mWord) << c.mText;
  }
}

// ---- Tag and theft ----

class TagTest : public PartyModesTest {
 protected:
  // Makes each tag or theft game last 60 s. The ranking tests below divide up that minute, so
  // their step lengths depend on it.
  void SetUp() override { GetGameSetup().mMinutes = 1; }
};

// Works for two-player worlds only, as it looks at nothing beyond the first two slots.
Player* Other(FakeWorld& world, Player* it) {
  return it == &world.mPlayers[0] ? &world.mPlayers[1] : &world.mPlayers[0];
}

TEST_F(TagTest, NoTagForTheImmuneTimeWhileTheIconBlinks) {
  FakeWorld world(2);
  TagMode tag(true);
  tag.SetupParticipants();
  tag.Begin();
  Player* it = tag.GetIt();
  ASSERT_NE(it, nullptr);
  Player* other = Other(world, it);
  EXPECT_EQ(world.Of(*other).mTuning, 0.2f) << "the chasers are handicapped";
  // Zero stands for untouched tuning: in tag the chasers are slowed, the player who is it is not.
  EXPECT_EQ(world.Of(*it).mTuning, 0.0f);
  // Side by side from the start.
  world.Of(*other).mPosition = world.Of(*it).mPosition + cVector3(1.0f, 0.0f, 0.0f);
  bool sawGrey = false;
  bool sawWhite = false;
  // Stops at 2.9 s, one frame short of the three-second immunity, while the two riders are a
  // single unit apart the whole time.
  for (int32_t frame = 0; frame < 29; ++frame) {
    tag.Update(kFrame);
    sawGrey = sawGrey || tag.IsIconGrey();
    sawWhite = sawWhite || !tag.IsIconGrey();
  }
  EXPECT_EQ(tag.GetIt(), it) << "immune for three seconds";
  EXPECT_TRUE(sawGrey && sawWhite) << "the icon blinks";
  // Brings the clock to 3.2 s. The tag therefore passes somewhere from 3.0 to 3.2 s, and the new
  // immunity runs out between 6.0 and 6.2 s.
  Step(tag, 0.3f);
  EXPECT_EQ(tag.GetIt(), other);
  EXPECT_FALSE(tag.IsIconGrey());
  EXPECT_EQ(world.Of(*other).mTuning, 0.0f);
  EXPECT_EQ(world.Of(*it).mTuning, 0.2f);
  // Straight back is impossible for the immune time again.
  Step(tag, 2.5f);
  // The clock stands at 5.7 s here, still inside the second immunity although the riders have not
  // moved apart.
  EXPECT_EQ(tag.GetIt(), other);
  // Reaches 6.4 s, past the latest end of the second immunity, so the tag goes back to the first
  // player.
  Step(tag, 0.7f);
  EXPECT_EQ(tag.GetIt(), it);
}

TEST_F(TagTest, TheftPassesTheItemOnACrashUnlessEveryoneIsDown) {
  FakeWorld world(3);
  TagMode theft(false);
  theft.SetupParticipants();
  theft.Begin();
  Player* holder = theft.GetIt();
  EXPECT_EQ(world.Of(*holder).mTuning, 0.2f) << "only the holder is handicapped";
  for (Player& player : world.mPlayers) world.Of(player).mCrashed = world.SlotOf(&player) < 3;
  Step(theft, 1.0f);
  EXPECT_EQ(theft.GetIt(), holder) << "everyone crashed: the item stays";
  // Picks a player who is sure not to be the holder: slot 2, or slot 0 when slot 2 has the item.
  Player* standing = holder == &world.mPlayers[2] ? &world.mPlayers[0] : &world.mPlayers[2];
  world.Of(*standing).mCrashed = false;
  // A single update is enough: the holder is still down, and one standing rival is all the theft
  // needs.
  theft.Update(kFrame);
  EXPECT_EQ(theft.GetIt(), standing);
  EXPECT_EQ(world.Of(*holder).mTuning, 0.0f);
  EXPECT_EQ(world.Of(*standing).mTuning, 0.2f);
}

TEST_F(TagTest, TheLastOneTaggedRanksLastAndPlayersWithoutAPadSitOut) {
  FakeWorld world(4);
  world.Of(world.mPlayers[3]).mPort = -1;  // an AI rider: no record
  TagMode tag(true);
  tag.SetupParticipants();
  // With no immunity a touch passes the tag on the very next update, which lets the test decide
  // the moment of each hand-over.
  GetTagSettings().mImmuneTime = 0.0f;
  tag.Begin();
  Player* first = tag.GetIt();
  ASSERT_NE(first, &world.mPlayers[3]);
  // Names the three human slots in order from whoever starts: if slot 2 is first, then a is 2, b
  // is 0 and c is 1. Slot 3, the rider without a pad, is left out by the modulo.
  int32_t a = world.SlotOf(first);
  int32_t b = (a + 1) % 3;
  int32_t c = (a + 2) % 3;
  Step(tag, 20.0f);
  world.mRiders[b].mPosition = world.mRiders[a].mPosition;
  tag.Update(kFrame);
  ASSERT_EQ(tag.GetIt(), &world.mPlayers[b]);
  // Moves the new "it" away at once. Without immunity it would otherwise hand the tag straight
  // back to a, who is still at the same spot.
  world.mRiders[b].mPosition = cVector3(500.0f, 0.0f, 0.0f);
  // Together with the 20 s before and the frames of the hand-overs this reaches about 56 s,
  // leaving c the last 4 s of the minute.
  Step(tag, 36.0f);
  world.mRiders[c].mPosition = world.mRiders[b].mPosition;
  tag.Update(kFrame);
  ASSERT_EQ(tag.GetIt(), &world.mPlayers[c]);
  world.mRiders[c].mPosition = cVector3(-500.0f, 0.0f, 0.0f);
  for (int32_t frame = 0; frame < 100 && tag.GetState() != GameMode::kStateFinished; ++frame) tag.Update(kFrame);
  ASSERT_EQ(tag.GetState(), GameMode::kStateFinished);
  // c held it least but was "it" at the end.
  EXPECT_EQ(tag.GetRecord(0).mPortPlusOne, a + 1);
  // Tag favours a short time as "it": a had about 20 s and comes first, b had about 36 s and comes
  // second.
  EXPECT_EQ(tag.GetRecord(1).mPortPlusOne, b + 1);
  EXPECT_EQ(tag.GetRecord(2).mPortPlusOne, c + 1);
  // Shows that the last place is not a matter of time: c has some 4 s against 20 for the winner
  // and still ranks behind both.
  EXPECT_LT(tag.GetRecord(2).mTime, tag.GetRecord(0).mTime);
  // The record without a player goes to the end and carries -1, not the 0 that adding one to port
  // -1 would give.
  EXPECT_EQ(tag.GetRecord(3).mPortPlusOne, -1);
}

TEST_F(TagTest, TheftRanksByMostTimeHeld) {
  FakeWorld world(2);
  TagMode theft(false);
  theft.SetupParticipants();
  theft.Begin();
  Player* holder = theft.GetIt();
  Step(theft, 10.0f);
  world.Of(*holder).mCrashed = true;
  theft.Update(kFrame);
  // The former holder is put back on its wheels right after the theft. The thief then keeps the
  // item for the remaining 50 s or so, against the first holder's 10.
  world.Of(*holder).mCrashed = false;
  Player* thief = theft.GetIt();
  ASSERT_NE(thief, holder);
  for (int32_t frame = 0; frame < 1000 && theft.GetState() != GameMode::kStateFinished; ++frame) theft.Update(kFrame);
  EXPECT_EQ(theft.GetRecord(0).mPortPlusOne, world.Of(*thief).mPort + 1);
  EXPECT_GT(theft.GetRecord(0).mTime, theft.GetRecord(1).mTime);
}

// ---- The bonus games ----

// Plays the current turn of the score game to its end with the score.
void PlayScoreTurn(TopScoreMode& game, int32_t score) {
  // Fetched before the updates, because the judging at the end passes the turn on and the game
  // would then name somebody else.
  Player* player = static_cast<Player*>(game.GetCurrentPlayer());
  Step(game, 3.2f);  // the countdown
  ASSERT_EQ(game.GetState(), GameMode::kStateRunning);
  player->mSessionScore = score;
  game.Update(kFrame);  // the combo banked ends the turn
  game.Update(kFrame);  // stopped: judged, the next turn chosen
}

TEST_F(PartyModesTest, EveryPlayerHasThreeTurns) {
  // One player and a full table of four, so the total must come to 3 and to 12 turns.
  for (int32_t players : {1, 4}) {
    FakeWorld world(players);
    TopScoreMode game(TopScoreMode::kScore);
    game.SetupParticipants();
    game.Begin();
    int32_t turns = 0;
    while (game.GetState() != GameMode::kStateFinished && turns < 50) {
      PlayScoreTurn(game, 10);
      ++turns;
    }
    EXPECT_EQ(turns, 3 * players);
    // One viewport call per turn and none after the last, so a finished game does not set up a
    // turn that nobody plays.
    EXPECT_EQ(world.mTurns, 3 * players);
    for (int32_t i = 0; i < players; ++i) EXPECT_EQ(game.GetParticipant(i).mAttempts, 3);
  }
}

TEST_F(PartyModesTest, OnlyAStrictlyHigherScoreTakesTheLead) {
  FakeWorld world(2);
  TopScoreMode game(TopScoreMode::kScore);
  game.SetupParticipants();
  game.Begin();
  PlayScoreTurn(game, 300);
  // The leader is a player number counted from one, while GetParticipantScore further down takes
  // an index counted from zero.
  EXPECT_EQ(game.GetLeader(), 1);
  PlayScoreTurn(game, 300);
  EXPECT_EQ(game.GetLeader(), 1) << "a tie";
  // Lower than this player's first result. The best of the turns counts, so 300 stands when the
  // scores are read at the end.
  PlayScoreTurn(game, 200);
  PlayScoreTurn(game, 301);
  EXPECT_EQ(game.GetLeader(), 2);
  EXPECT_EQ(game.GetTopScore(), 301);
  EXPECT_FLOAT_EQ(game.GetParticipantScore(0), 300.0f);
  EXPECT_FLOAT_EQ(game.GetParticipantScore(1), 301.0f);
  char text[64];
  game.FormatScores(text, sizeof text);
  EXPECT_STREQ(text, "1. Player 2  301\n2. Player 1  300\n");
  // A line that does not fit goes whole.
  game.FormatScores(text, 24);
  // A line takes 17 characters with its newline. After the first, 24 bytes leave 6 besides the
  // terminator, too few for the second.
  EXPECT_STREQ(text, "1. Player 2  301\n");
}

TEST_F(PartyModesTest, AJumpScoresItsLengthAndARespotEndsTheTurnUnscored) {
  FakeWorld world(1);
  FakeWorld::Rider& rider = world.mRiders[0];
  TopScoreMode game(TopScoreMode::kJump);
  game.SetupParticipants();
  game.Begin();
  Step(game, 3.2f);
  ASSERT_EQ(game.GetState(), GameMode::kStateRunning);
  // Take off inside the measured stretch, land beyond it.
  game.Activate();
  game.Update(kFrame);
  rider.mGrounded = false;
  // This update has to see the rider leave the ground while it is still at z 0. That point is the
  // start of the jump, so the move to 12.5 that follows is its whole length.
  game.Update(kFrame);
  rider.mPosition = cVector3(0.0f, 0.0f, 12.5f);
  // Leaving the measured stretch in mid-air must not end the jump; the landing does that two
  // updates later.
  game.Deactivate();
  game.Update(kFrame);
  rider.mGrounded = true;
  game.Update(kFrame);
  EXPECT_EQ(game.GetState(), TopScoreMode::kStateTurnOver);
  game.Update(kFrame);
  EXPECT_FLOAT_EQ(game.GetParticipantScore(0), 12.5f);
  // The next attempt flies further but is respotted before it lands.
  rider.mPosition = cVector3(0.0f, 0.0f, 0.0f);
  Step(game, 3.2f);
  game.Activate();
  game.Update(kFrame);
  rider.mGrounded = false;
  game.Update(kFrame);
  rider.mPosition = cVector3(0.0f, 0.0f, 30.0f);
  // At z 30 this flight is well beyond the 12.5 already scored, so it would show up as a new best
  // if an interrupted jump were counted.
  rider.mRespotted = true;
  game.Update(kFrame);
  EXPECT_EQ(game.GetState(), TopScoreMode::kStateTurnOver);
  EXPECT_FALSE(rider.mRespotted) << "the flag is taken";
  game.Update(kFrame);
  EXPECT_FLOAT_EQ(game.GetParticipantScore(0), 12.5f);
}

// A vehicle keeps one selected respot point. A requested respot fades the
// viewport of the player's number and, when the fade ends, respots the
// player that viewport follows then; without that viewport it runs at once.
class FadeWorld : public FakeWorld {
 public:
  using FakeWorld::FakeWorld;
  // An entity of 0 means that no point is selected. A one-shot selection falls back to that state
  // once it has been used.
  struct Selection {
    uint32_t mEntity = 0;
    bool mOneShot = false;
  };
  bool SetRespotEntity(Player& player, uint32_t entityId, bool oneShot) override {
    mSelection[SlotOf(&player)] = Selection{entityId, oneShot};
    return true;
  }
  // Still calls the base version, so that turns are counted here as in the plain fake.
  void FollowWithViewport(Player& player, bool followCamera) override {
    mFollowed = SlotOf(&player);
    FakeWorld::FollowWithViewport(player, followCamera);
  }
  // In this fake slot 0 is the player with a viewport, so its request waits for EndFade, whereas
  // slot 1 lands immediately.
  void RequestRespot(Player& player) override {
    const int32_t slot = SlotOf(&player);
    if (slot == 0) {
      mFading = true;
    } else {
      Land(slot);
    }
  }
  // Skips the fade for every slot, unlike RequestRespot.
  void RespotPlayerNow(Player& player) override { Land(SlotOf(&player)); }
  // Lands the player followed at this moment, who need not be the one who asked. If slot 0
  // requests and the view moves to slot 1 before the fade ends, slot 1 is respotted. Some player
  // must have been followed before a fade ends, as mFollowed starts at -1.
  void EndFade() {
    if (mFading) Land(mFollowed);
    mFading = false;
  }
  // The entity is noted before a one-shot selection is wiped; the other way round mLanded would
  // record 0. A second landing without a new selection does record 0.
  void Land(int32_t slot) {
    mLanded[slot] = mSelection[slot].mEntity;
    ++mRespots[slot];
    if (mSelection[slot].mOneShot) mSelection[slot] = Selection{};
    mRiders[slot].mRespotted = true;
  }
  Selection mSelection[4];
  bool mFading = false;
  int32_t mFollowed = -1;
  uint32_t mLanded[4] = {};
  int32_t mRespots[4] = {};
};

TEST_F(PartyModesTest, EachTurnStartsOnTheStartPointAndLaterRespotsGoToTheTarget) {
  constexpr uint32_t kStart = 11;
  constexpr uint32_t kTarget = 22;
  FadeWorld world(2);
  TopScoreMode game(TopScoreMode::kScore);
  game.SetParams(kStart, kTarget);
  game.SetupParticipants();
  game.Begin();
  // Two players with three turns each, slot 0 on the even turns and slot 1 on the odd ones, so
  // both the faded and the immediate respot are covered.
  for (int32_t turn = 0; turn < 6; ++turn) {
    const int32_t slot = world.SlotOf(game.GetCurrentPlayer());
    ASSERT_EQ(slot, turn % 2);
    const int32_t other = 1 - slot;
    // Remembered so that any respot given to the waiting rider during this turn shows up, such as
    // a fade that ended on the wrong player.
    const int32_t otherRespots = world.mRespots[other];
    game.Update(kFrame);
    world.EndFade();
    EXPECT_EQ(world.mLanded[slot], kStart) << "turn " << turn;
    Step(game, 3.2f);
    ASSERT_EQ(game.GetState(), GameMode::kStateRunning) << "turn " << turn;
    // The start point serves for the first landing alone. By the time the attempt runs, the target
    // must have replaced it as a lasting selection.
    EXPECT_EQ(world.mSelection[slot].mEntity, kTarget) << "a crash in the attempt lands on the target";
    EXPECT_FALSE(world.mSelection[slot].mOneShot);
    EXPECT_EQ(world.mRespots[other], otherRespots) << "the other rider stays put, turn " << turn;
    static_cast<Player*>(game.GetCurrentPlayer())->mSessionScore = 100 + turn;
    game.Update(kFrame);
    game.Update(kFrame);
    // No fade is ended between the judging and this check. A mere request would leave slot 0
    // waiting with the start point as its last landing, so the rider has to be respotted directly.
    EXPECT_EQ(world.mLanded[slot], kTarget) << "after the judging, turn " << turn;
  }
  EXPECT_EQ(game.GetState(), GameMode::kStateFinished);
}

// ---- The ragdoll contest ----

TEST_F(PartyModesTest, RagdollContactsScoreFixedValuesAndKeepThem) {
  FakeWorld world(1);
  FakeWorld::Rider& rider = world.mRiders[0];
  RagdollContestMode game;
  game.SetupParticipants();
  game.Begin();
  Step(game, 3.2f);
  ASSERT_EQ(game.GetState(), GameMode::kStateRunning);
  rider.mCrashed = true;
  rider.mContactCount = 10;
  // The value belongs to the part, not to the speed: part 0 is worth 500, part 1 1000 and the
  // others 250. Speed just has to be high enough, and 0.5 is not while 1.5 is.
  const float hard[10] = {3.5f, 40.0f, 1.5f, 0.5f, 0, 0, 0, 0, 0, 0};
  std::memcpy(rider.mContacts, hard, sizeof hard);
  game.Update(kFrame);
  EXPECT_EQ(game.GetPartScore(0), 500);
  EXPECT_EQ(game.GetPartScore(1), 1000) << "however hard";
  EXPECT_EQ(game.GetPartScore(2), 250);
  EXPECT_EQ(game.GetPartScore(3), 0);
  // All contacts go quiet for one update, to show that a part's score does not follow its current
  // speed back down.
  for (float& speed : rider.mContacts) speed = 0.0f;
  game.Update(kFrame);
  EXPECT_EQ(game.GetPartScore(0), 500) << "kept for the turn";
  // Three of the ten parts have scored so far, so nothing is added for a complete set.
  EXPECT_EQ(game.GetBonus(), 0);
  for (float& speed : rider.mContacts) speed = 10.0f;
  game.Update(kFrame);
  EXPECT_EQ(game.GetBonus(), 1000) << "all ten at once";
  // The run's end closes the turn; the judging comes after the wait.
  world.mPlayers[0].Fire(PlayerEvents::kRunEnded, 0);
  // The state changes inside the event itself, as no update lies between the two lines.
  EXPECT_EQ(game.GetState(), 6);
  Step(game, 7.5f);
  // Parts 0 to 2 keep their first score and the other seven earn 250 each from the last contacts:
  // 500 + 1000 + 2000, and 1000 for all ten together, make 4500.
  EXPECT_EQ(game.GetParticipant(0).mBest, 500 + 1000 + 8 * 250 + 1000);
  EXPECT_EQ(game.GetBestScore(), game.GetParticipant(0).mBest);
}

TEST_F(PartyModesTest, NoCrashInTenSecondsScoresNothing) {
  FakeWorld world(1);
  RagdollContestMode game;
  game.SetupParticipants();
  game.Begin();
  Step(game, 3.2f);
  // Runs past the ten-second limit with mCrashed left false, so the turn has to close without any
  // event from the player.
  Step(game, 10.1f);
  EXPECT_EQ(game.GetState(), 6);
  Step(game, 7.0f);
  EXPECT_EQ(game.GetParticipant(0).mBest, 0);
  // The attempt is counted when a turn starts, so the second one shows up as soon as the wait
  // after the first is over.
  EXPECT_EQ(game.GetParticipant(0).mAttempts, 2) << "the next turn has begun";
}

TEST_F(PartyModesTest, TheFactoryMakesEveryModeOfTheTable) {
  FakeWorld world(2);
  std::unique_ptr<GameMode> tag(CreateGameModeById(0));
  // Tag and theft share one class and differ in a flag, so the type alone would not tell ids 0 and
  // 1 apart.
  EXPECT_TRUE(dynamic_cast<TagMode*>(tag.get()) != nullptr && static_cast<TagMode*>(tag.get())->IsTag());
  tag.reset();
  std::unique_ptr<GameMode> theft(CreateGameModeById(1));
  EXPECT_FALSE(static_cast<TagMode*>(theft.get())->IsTag());
  theft.reset();
  std::unique_ptr<GameMode> elimination(CreateGameModeById(2));
  EXPECT_NE(dynamic_cast<EliminationMode*>(elimination.get()), nullptr);
  // Creating the letter game also makes it the current game, which is where other code can look up
  // its holder.
  EXPECT_EQ(EliminationMode::GetCurrentGame(), elimination.get());
  for (int32_t id : {3, 4, 6}) {
    std::unique_ptr<GameMode> bonus(CreateGameModeById(id));
    EXPECT_NE(dynamic_cast<TopScoreMode*>(bonus.get()), nullptr) << id;
  }
  std::unique_ptr<GameMode> contest(CreateGameModeById(5));
  EXPECT_NE(dynamic_cast<RagdollContestMode*>(contest.get()), nullptr) << "reached by no mission type";
  // Ids below, just beyond and far beyond the table have to give null instead of reading outside
  // it.
  for (int32_t id : {-1, 9, 400}) EXPECT_EQ(CreateGameModeById(id), nullptr) << id;
}

}  // namespace
