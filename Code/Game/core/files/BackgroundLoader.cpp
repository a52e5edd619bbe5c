// The background loader thread and its job queue.
#include "core/files/BackgroundLoader.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "Kiln/ThreadSystem.h"
#include "Kiln/Utf8.h"
#include "core/files/cFileSystemManager.h"
#include "core/files/cStream.h"

namespace {

// Requests become records in a linked queue that one loader thread works through from the head.
// QueueJob fills a free record and wakes the thread, ThreadStep takes the run lock and calls
// RunNextJob, and that loads with the queue lock free before handing the result over under it. A
// cancelled job that is already running stays linked until its load ends, and its result is then
// released here. The queued and release counts are atomics, so the loop and ReadState can test for
// work without a lock.
BackgroundLoader* gpBackgroundLoader = nullptr;

constexpr int32_t kNoPriority = 0;
// Only the pointer is kept, so the table must stay valid for as long as it is installed.
const BackgroundLoader::ModelHooks* sModelHooks = nullptr;
bool sReadsWaitForJobs = false;

// The release order publishes a result pointer written before it to any thread that reads the word
// with ReadState's acquire load. Requesters may pass no state word, hence the null test.
void Store(uint32_t* word, uint32_t value) {
  if (word != nullptr) __atomic_store_n(word, value, __ATOMIC_RELEASE);
}

// Copies text (null: empty) into a record field; false when it does not fit.
bool CopyName(char* field, const char* text) {
  if (text == nullptr) text = "";
  // The terminator needs a byte of its own: a text of 255 characters fits, one of 256 is refused.
  if (std::strlen(text) >= static_cast<size_t>(BackgroundLoader::kNameBytes)) return false;
  strncopyz(field, text, BackgroundLoader::kNameBytes - 1);
  return true;
}

}  // namespace

void BackgroundLoader::SetModelHooks(const ModelHooks* hooks) { sModelHooks = hooks; }

void BackgroundLoader::SetReadsWaitForJobs(bool on) { sReadsWaitForJobs = on; }

// Without the waiting mode, or with no loader installed, this is one acquire load. Otherwise it
// wakes the loader and yields in a loop until the word leaves queued and loading, the queue is
// empty or the loader is paused. A word that is already done returns at once even while other jobs
// are queued.
uint32_t BackgroundLoader::ReadState(const uint32_t* state) {
  uint32_t value = __atomic_load_n(state, __ATOMIC_ACQUIRE);
  BackgroundLoader* loader = gpBackgroundLoader;
  if (!sReadsWaitForJobs || loader == nullptr || (value != kStateQueued && value != kStateLoading)) return value;
  // The loader's pace must not show: the job is done at this read, unless
  // the requester's own thread holds the loader paused (then nothing runs
  // until it lets go) or the job was cancelled (the queue then empties
  // without it).
  ThreadSystem* threads = ThreadSystem::Get();
  if (loader->mQueuedCount.load() > 0 && !loader->IsPaused()) threads->ResumeThread(loader);
  // The queue is looked at before the word: the loader writes the word
  // before its job leaves the queue, so a word read after the queue was seen
  // empty is the job's last. Read the other way round, a job finishing
  // between the two reads left its "loading" behind.
  for (;;) {
    const bool running = loader->mQueuedCount.load() > 0 && !loader->IsPaused();
    value = __atomic_load_n(state, __ATOMIC_ACQUIRE);
    if ((value != kStateQueued && value != kStateLoading) || !running) return value;
    threads->Yield();
  }
}

BackgroundLoader::BackgroundLoader(int32_t jobCount) : cThread(kModeCreateSuspended, kStackBytes, kNoPriority) {
  if (jobCount > 0) {
    mpJobs = new LoadJob[jobCount];
    if (mpJobs != nullptr) {
      // Set only once the records exist. With a count of 0 AllocateJob finds nothing and every
      // request is refused.
      mJobCount = jobCount;
      // Zeroed records have mInUse 0, which is what AllocateJob takes as free.
      std::memset(static_cast<void*>(mpJobs), 0, sizeof(LoadJob) * static_cast<size_t>(jobCount));
    }
  }
  ThreadSystem* threads = ThreadSystem::Get();
  mpQueueLock = threads->CreateLock();
  mpRunLock = threads->CreateLock();
  mpReleaseLock = threads->CreateLock();
}

void SetBackgroundLoader(BackgroundLoader* loader) { gpBackgroundLoader = loader; }
BackgroundLoader* GetBackgroundLoader() { return gpBackgroundLoader; }

BackgroundLoader::~BackgroundLoader() {
  // The order matters: jobs are cancelled while the thread and the locks still exist, and the
  // locks and records go only after the thread has been stopped, since its loop uses both.
  CancelAll(true);
  Stop();
  ThreadSystem* threads = ThreadSystem::Get();
  threads->DestroyLock(mpQueueLock);
  threads->DestroyLock(mpRunLock);
  threads->DestroyLock(mpReleaseLock);
  delete[] mpJobs;
  if (gpBackgroundLoader == this) gpBackgroundLoader = nullptr;
}

// ---- Main-thread requests --------------------------------------------------

uint32_t BackgroundLoader::QueueModelLoad(void** result, uint32_t* state, const char* name, uint32_t flags,
                                          uint32_t variant, const float vector[3], const char* searchPath1,
                                          const char* searchPath2) {
  return QueueJob(kKindModel, result, state, name, flags, variant, vector, searchPath1, searchPath2);
}

uint32_t BackgroundLoader::QueueFileLoad(void** result, uint32_t* state, const char* fileName, int32_t) {
  return QueueJob(kKindFile, result, state, fileName, 0, 0, nullptr, nullptr, nullptr);
}

uint32_t BackgroundLoader::QueueJob(uint32_t kind, void** result, uint32_t* state, const char* name, uint32_t flags,
                                    uint32_t variant, const float vector[3], const char* searchPath1,
                                    const char* searchPath2) {
  ThreadSystem* threads = ThreadSystem::Get();
  threads->Lock(mpQueueLock);
  LoadJob* job = AllocateJob();
  bool refused = job == nullptr;
  if (job != nullptr) {
    const bool fits = CopyName(job->mName, name) && CopyName(job->mSearchPath1, searchPath1) &&
                      CopyName(job->mSearchPath2, searchPath2);
    if (!fits) {
      // The record was claimed by AllocateJob but is not linked yet, so clearing the flag is all
      // it takes to give it back.
      job->mInUse = 0;
      refused = true;
      DebugPrintf("BackgroundLoader: a name of the request is longer than %d bytes; refused\n", kNameBytes - 1);
    }
  } else {
    DebugPrintf("BackgroundLoader: all %d job records are in use; '%s' refused\n", mJobCount,
                name != nullptr ? name : "");
  }
  if (refused) {
    threads->Unlock(mpQueueLock);
    if (result != nullptr) *result = nullptr;
    // A refusal reports done with a null result, so a requester that only polls its word ends its
    // wait instead of waiting for a job that was never queued.
    Store(state, kStateDone);
    return kNoJob;
  }

  job->mRunning = 0;
  job->mId = mNextJobId++;
  job->mpState = state;
  job->mpResult = result;
  job->mKind = kind;
  job->mCancel = 0;
  job->mFlags = flags;
  job->mVariant = variant;
  for (int i = 0; i < 3; ++i) job->mModelVector[i] = vector != nullptr ? vector[i] : 0.0f;
  // The result is cleared before the word says queued, so a stale pointer is never seen beside the
  // new state.
  if (result != nullptr) *result = nullptr;
  Store(state, kStateQueued);

  job->mpPrevious = mpQueueTail;
  job->mpNext = nullptr;
  if (mpQueueTail != nullptr) {
    mpQueueTail->mpNext = job;
  } else {
    mpQueueHead = job;
  }
  mpQueueTail = job;
  mQueuedCount.fetch_add(1);
  // Copied while the lock is held: once it is free the loader may finish the job, and another
  // request may take the record and change its id.
  const uint32_t id = job->mId;
  threads->Unlock(mpQueueLock);
  threads->ResumeThread(this);
  return id;
}

// A running job is still in the queue and is found here too, but RemoveJob then only marks it.
// Cancelling the same id again returns false, because a marked job is skipped and a removed one is
// no longer linked.
bool BackgroundLoader::CancelJob(uint32_t id) {
  ThreadSystem* threads = ThreadSystem::Get();
  threads->Lock(mpQueueLock);
  bool found = false;
  for (LoadJob* job = mpQueueHead; job != nullptr; job = job->mpNext) {
    if (job->mId == id && job->mCancel == 0) {
      RemoveJob(job);
      found = true;
      break;
    }
  }
  threads->Unlock(mpQueueLock);
  return found;
}

void BackgroundLoader::CancelAll(bool wait) {
  ThreadSystem* threads = ThreadSystem::Get();
  if (wait) {
    if (IsPaused()) Unpause(true);
    // Done ahead of Pause, as ProcessModelReleases takes the run lock that Pause goes on to hold.
    if (mReleaseCount.load() > 0) ProcessModelReleases();
    Pause();
  }
  threads->Lock(mpQueueLock);
  for (LoadJob* job = mpQueueHead; job != nullptr;) {
    // Read first, because RemoveJob clears the links of a job it takes out.
    LoadJob* next = job->mpNext;
    RemoveJob(job);  // a running job is only marked
    job = next;
  }
  threads->Unlock(mpQueueLock);
  if (wait) Unpause(false);
}

bool BackgroundLoader::QueueModelRelease(void* model) {
  if (model == nullptr) return false;
  ThreadSystem* threads = ThreadSystem::Get();
  threads->Lock(mpReleaseLock);
  const int32_t count = mReleaseCount.load();
  bool listed = false;
  // The search comes before the capacity test, so with all 40 slots taken a model already listed
  // still returns true and only a new one is refused.
  for (int32_t i = 0; i < count && !listed; ++i) listed = mReleaseList[i] == model;
  bool ok = true;
  if (!listed) {
    if (count < kReleaseSlots) {
      mReleaseList[count] = model;
      mReleaseCount.store(count + 1);
    } else {
      ok = false;
      DebugPrintf("BackgroundLoader: the release list holds %d models; release refused\n", kReleaseSlots);
    }
  }
  threads->Unlock(mpReleaseLock);
  return ok;
}

void BackgroundLoader::Pause() {
  // The count rises after the lock is held, so by the time IsPaused turns true on a first pause no
  // job is running.
  if (mPauseCount.load() == 0) ThreadSystem::Get()->Lock(mpRunLock);
  mPauseCount.fetch_add(1);
}

bool BackgroundLoader::IsPaused() const { return mPauseCount.load() > 0; }

void BackgroundLoader::Unpause(bool resume) {
  if (mPauseCount.load() < 1) return;
  // fetch_sub gives the count before the drop. After two pauses the first call sees 2 and keeps
  // the run lock, the second sees 1 and frees it.
  if (mPauseCount.fetch_sub(1) == 1) ThreadSystem::Get()->Unlock(mpRunLock);
  if (resume) ThreadSystem::Get()->ResumeThread(this);
}

// ---- Records (queue lock held) ------------------------------------------------

BackgroundLoader::LoadJob* BackgroundLoader::AllocateJob() {
  for (int32_t i = 0; i < mJobCount; ++i) {
    if (mpJobs[i].mInUse == 0) {
      mpJobs[i].mInUse = 1;
      return &mpJobs[i];
    }
  }
  return nullptr;
}

void BackgroundLoader::RemoveJob(LoadJob* job) {
  // The loader is reading this record without the queue lock, so it must stay linked and in use.
  // RunNextJob clears mRunning before its own call, which then really takes the record out.
  if (job->mRunning != 0) {
    job->mCancel = 1;
    return;
  }
  job->mInUse = 0;
  if (job->mpPrevious != nullptr) {
    job->mpPrevious->mpNext = job->mpNext;
  } else {
    mpQueueHead = job->mpNext;
  }
  if (job->mpNext != nullptr) {
    job->mpNext->mpPrevious = job->mpPrevious;
  } else {
    mpQueueTail = job->mpPrevious;
  }
  job->mpPrevious = job->mpNext = nullptr;
  mQueuedCount.fetch_sub(1);
}

// ---- Loader thread ---------------------------------------------------------

void BackgroundLoader::ThreadStep() {
  ThreadSystem* threads = ThreadSystem::Get();
  while (mQueuedCount.load() > 0) {
    if (IsPaused()) break;
    if (mReleaseCount.load() > 0) ProcessModelReleases();
    threads->Lock(mpRunLock);
    // Both conditions are tested again because a cancel may have emptied the queue while this
    // thread waited for the run lock.
    if (mQueuedCount.load() > 0 && !IsPaused()) RunNextJob();
    threads->Unlock(mpRunLock);
    if (mReleaseCount.load() > 0) ProcessModelReleases();
  }
  if (mReleaseCount.load() > 0) ProcessModelReleases();
  // Wakes at the next request or an unpause with resume; one that came in
  // since the queue was last looked at is remembered and returns at once.
  threads->SuspendThread(nullptr);
}

void BackgroundLoader::RunNextJob() {
  ThreadSystem* threads = ThreadSystem::Get();
  threads->Lock(mpQueueLock);
  LoadJob* job = mpQueueHead;
  if (job == nullptr || mQueuedCount.load() == 0 || IsPaused()) {
    threads->Unlock(mpQueueLock);
    return;
  }
  // Marked running and reported loading in one step under the lock: once a
  // cancel returns, the loader never writes the requester's words again.
  job->mRunning = 1;
  Store(job->mpState, kStateLoading);
  threads->Unlock(mpQueueLock);

  // Loading runs without the queue lock, so requests and cancels are not held up by it. The record
  // stays put because mRunning keeps RemoveJob from freeing it.
  void* loaded = job->mKind == kKindModel ? LoadModel(*job) : LoadFile(*job);

  // Hand the result over, or learn that the job was cancelled meanwhile,
  // under the queue lock, so a cancel and the hand-over never cross.
  threads->Lock(mpQueueLock);
  const bool cancelled = job->mCancel != 0;
  // Needed after the unlock below, when the record may already belong to a new request.
  const uint32_t kind = job->mKind;
  if (!cancelled) {
    if (job->mpResult != nullptr) *job->mpResult = loaded;
    Store(job->mpState, kStateDone);
  }
  job->mRunning = 0;
  RemoveJob(job);
  threads->Unlock(mpQueueLock);

  // Nobody else received this result, so it is disposed of here by kind: a model drops its
  // reference through the hook, a file buffer is deleted as the char array it is.
  if (cancelled && loaded != nullptr) {
    SetHeapThreadSafe(true);
    if (kind == kKindModel) {
      if (sModelHooks != nullptr && sModelHooks->mpReleaseModel != nullptr) sModelHooks->mpReleaseModel(loaded);
    } else {
      delete[] static_cast<char*>(loaded);
    }
    SetHeapThreadSafe(false);
  }
}

void* BackgroundLoader::LoadModel(const LoadJob& job) {
  if (sModelHooks == nullptr || sModelHooks->mpLoadModel == nullptr) {
    DebugPrintf("BackgroundLoader: no model loader installed; '%s' gives no model\n", job.mName);
    return nullptr;
  }
  const char* paths[2] = {job.mSearchPath1, job.mSearchPath2};
  for (const char* path : paths) {
    // CopyName stores a null path as an empty text, so empty means no path was given.
    if (path[0] == '\0' || sModelHooks->mpAddSearchPath == nullptr) continue;
    SetHeapThreadSafe(true);
    sModelHooks->mpAddSearchPath(path);
    SetHeapThreadSafe(false);
  }
  SetHeapThreadSafe(true);
  void* model = sModelHooks->mpLoadModel(job.mName, job.mFlags, job.mVariant, job.mModelVector);
  SetHeapThreadSafe(false);
  // The paths are dropped even when the load gave null, so each added reference is matched by a
  // removal.
  for (const char* path : paths) {
    if (path[0] == '\0' || sModelHooks->mpRemoveSearchPath == nullptr) continue;
    SetHeapThreadSafe(true);
    sModelHooks->mpRemoveSearchPath(path);
    SetHeapThreadSafe(false);
  }
  return model;
}

void* BackgroundLoader::LoadFile(const LoadJob& job) {
  SetHeapThreadSafe(true);
  cFileSystemManager* manager = cFileSystemManager::Instance();
  // A missing manager or a failed open leaves the buffer null, and the job still ends as done.
  cStream* stream = manager != nullptr ? manager->Open(job.mName, kOpenRead, 0) : nullptr;
  char* buffer = stream != nullptr ? LoadWholeFile(stream, nullptr, false, 0, 16) : nullptr;
  SetHeapThreadSafe(false);
  return buffer;
}

void BackgroundLoader::ProcessModelReleases() {
  ThreadSystem* threads = ThreadSystem::Get();
  void* models[kReleaseSlots];
  threads->Lock(mpReleaseLock);
  const int32_t count = mReleaseCount.load();
  for (int32_t i = 0; i < count; ++i) models[i] = mReleaseList[i];
  // Emptying the list right after the copy lets the main thread list further models while these
  // are being released.
  mReleaseCount.store(0);
  threads->Unlock(mpReleaseLock);
  if (count == 0) return;

  threads->Lock(mpRunLock);
  SetHeapThreadSafe(true);
  for (int32_t i = 0; i < count; ++i) {
    if (sModelHooks != nullptr && sModelHooks->mpReleaseModel != nullptr) {
      sModelHooks->mpReleaseModel(models[i]);
    } else {
      DebugPrintf("BackgroundLoader: no model loader installed to release a model; it stays loaded\n");
    }
  }
  SetHeapThreadSafe(false);
  threads->Unlock(mpRunLock);
}

void BackgroundLoader::SetHeapThreadSafe(bool on) {
  if (HeapInterface* heap = HeapInterface::Existing()) heap->SetThreadSafe(on);
}
