// The profile statistics listener (see ProfileStatsListener.h).
#include "game/setup/Setup.h"

#include "Kiln/DebugOutput.h"
#include "game/session/Session.h"

namespace {

// Turns three events of player 0 into profile records: Register subscribes the listener, Invoke
// updates the record that belongs to the event, and Unregister, which the destructor also calls,
// takes the subscriptions back. The records sit behind a replaceable pointer whose default reports
// that there are none, so events then change nothing. mpPlayer doubles as the registered flag.
constexpr uint32_t kFloatRecord = 0;
constexpr uint32_t kIntRecord = 1;

ProfileStatsRecords gNoRecords;
ProfileStatsRecords* gpRecords = &gNoRecords;

}  // namespace

ProfileStatsRecords::~ProfileStatsRecords() = default;
bool ProfileStatsRecords::HasRecords() {
  static bool sSaid = false;
  if (!sSaid) DebugTrace("Profile statistics: no profile records installed; nothing recorded\n");
  sSaid = true;
  return false;
}
uint32_t ProfileStatsRecords::GetKind(int32_t) { return kFloatRecord; }
bool ProfileStatsRecords::IsSet(int32_t) { return false; }
int32_t ProfileStatsRecords::GetInt(int32_t) { return 0; }
float ProfileStatsRecords::GetFloat(int32_t) { return 0.0f; }
void ProfileStatsRecords::SetInt(int32_t, int32_t) {}
void ProfileStatsRecords::SetFloat(int32_t, float) {}
void ProfileStatsRecords::AnnounceBroken(int32_t) {}

void SetProfileStatsRecords(ProfileStatsRecords* records) { gpRecords = records != nullptr ? records : &gNoRecords; }
ProfileStatsRecords& GetProfileStatsRecords() { return *gpRecords; }

ProfileStatsListener::~ProfileStatsListener() { Unregister(); }

void ProfileStatsListener::Register() {
  // A second call while registered would add the same subscriptions again.
  if (mpPlayer != nullptr) return;
  Player* player = GetGameSession().GetPlayer(0);
  if (player == nullptr) {
    DebugPrintf("Profile statistics: no player 0 to listen to\n");
    return;
  }
  SessionPlayerOps& ops = GetSessionPlayerOps();
  ops.AddEventListener(player, kPedestrianHit, this);
  ops.AddEventListener(player, kWheelieScored, this);
  ops.AddEventListener(player, kSpinScored, this);
  mpPlayer = player;
}

// Works on the player stored by Register, not on whoever is player 0 now, so it has to run while
// that player still exists.
void ProfileStatsListener::Unregister() {
  if (mpPlayer == nullptr) return;
  SessionPlayerOps& ops = GetSessionPlayerOps();
  ops.RemoveEventListener(mpPlayer, kPedestrianHit, this);
  ops.RemoveEventListener(mpPlayer, kWheelieScored, this);
  ops.RemoveEventListener(mpPlayer, kSpinScored, this);
  mpPlayer = nullptr;
}

void ProfileStatsListener::Invoke(uint32_t eventId, uint32_t, uint32_t value) {
  ProfileStatsRecords& records = GetProfileStatsRecords();
  if (!records.HasRecords()) return;
  DebugTrace("Profile statistics: player 0 event %u (value %u)\n", unsigned(eventId), unsigned(value));
  switch (eventId) {
    case kPedestrianHit: {
      const uint32_t kind = records.GetKind(kPedestrianRecord);
      // A running count in either kind: an integer 4 becomes 5, a float 4.0 becomes 5.0. Another
      // kind leaves without the announcement.
      if (kind == kIntRecord) {
        records.SetInt(kPedestrianRecord, records.GetInt(kPedestrianRecord) + 1);
      } else if (kind == kFloatRecord) {
        records.SetFloat(kPedestrianRecord, records.GetFloat(kPedestrianRecord) + 1.0f);
      } else {
        break;
      }
      records.AnnounceBroken(kPedestrianRecord);
      break;
    }
    case kWheelieScored: {
      if (records.GetKind(kWheelieRecord) != kFloatRecord) break;
      // Through int32_t first, so a negative score stays negative: 0xFFFFFFFF gives -1.0, not
      // about 4.29 billion.
      const float score = static_cast<float>(static_cast<int32_t>(value));
      // An unset record takes the first score whatever it is. With 1200 stored, another 1200
      // changes nothing and 1201 replaces it.
      if (records.IsSet(kWheelieRecord) && !(score > records.GetFloat(kWheelieRecord))) break;
      records.SetFloat(kWheelieRecord, score);
      records.AnnounceBroken(kWheelieRecord);
      break;
    }
    case kSpinScored: {
      // PlayerRecord::SubmitInt: integer records only, a strictly better value.
      if (records.GetKind(kSpinRecord) != kIntRecord) break;
      const int32_t score = static_cast<int32_t>(value);
      if (records.IsSet(kSpinRecord) && !(score > records.GetInt(kSpinRecord))) break;
      records.SetInt(kSpinRecord, score);
      records.AnnounceBroken(kSpinRecord);
      break;
    }
    default: break;
  }
}
