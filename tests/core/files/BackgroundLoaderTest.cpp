// The background loader: file jobs run on the loader thread in request order,
// cancels before and during a run, pausing, the release list, model jobs
// through the renderer's hooks, the fixed capacities, and reads that wait
// for their job (headless runs).
#include "core/files/BackgroundLoader.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/System.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"

namespace {

// The host file system that notes which thread opened what, and can hold an
// open until the test lets it go.
class RecordingHost : public cHostFileSystem {
 public:
  RecordingHost() : cHostFileSystem({"D:", nullptr}) {}
  // The path and thread are noted before the hold loop, so a test can see that an open has been
  // reached while it is still blocked. The real open follows once mHold is cleared, on the same
  // thread.
  cStream* Open(const char* path, int32_t mode, int32_t persistent) override {
    {
      // The guard lives in its own scope so that the lock is released before the loop below.
      // Otherwise Opens and Threads would block for as long as an open is held.
      std::lock_guard<std::mutex> guard(mLock);
      mOpens.emplace_back(path);
      mThreads.push_back(Platform::CurrentThread());
    }
    while (mHold.load()) Platform::YieldThread();
    return cHostFileSystem::Open(path, mode, persistent);
  }
  // Returns a copy made under the lock, so the caller can walk it while the loader thread adds
  // further entries.
  std::vector<std::string> Opens() {
    std::lock_guard<std::mutex> guard(mLock);
    return mOpens;
  }
  std::vector<Platform::Thread*> Threads() {
    std::lock_guard<std::mutex> guard(mLock);
    return mThreads;
  }
  // Set by the test and polled by the thread inside Open. It has to be cleared again, since a held
  // open has no timeout of its own.
  std::atomic<bool> mHold{false};

 private:
  std::mutex mLock;
  std::vector<std::string> mOpens;
  std::vector<Platform::Thread*> mThreads;
};

// Polls the condition about once a millisecond and gives up after 20 seconds. A job that never
// finishes then shows up as a failed assertion instead of a hung run. The condition is tested
// before the deadline, so one that already holds succeeds at once.
bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Platform::Sleep(1);
  }
  return true;
}

class BackgroundLoaderTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    // Names that begin with "REC|" reach the recorder. Names without the prefix go elsewhere and
    // leave no trace in its lists.
    mManager.RegisterFileSystem(&mRecorder, "REC");
  }
  void TearDown() override {
    // The order matters here. A loader thread still spinning in a held open could not finish its
    // job, so the hold is lifted before the loader is destroyed. The hooks are cleared after that,
    // because the loader may use them until it is gone.
    mRecorder.mHold = false;
    mLoader.reset();
    // The hooks are set on the class, not on one loader, so hooks left in place would carry over
    // into the next test.
    BackgroundLoader::SetModelHooks(nullptr);
    ContentFolderTest::TearDown();
  }
  // Creates the loader and starts its thread, which does no work before Resume. A failed assertion
  // in here leaves this helper only, not the test that called it.
  void Start(int32_t jobs = BackgroundLoader::kJobCount) {
    mLoader = std::make_unique<BackgroundLoader>(jobs);
    ASSERT_TRUE(mLoader->Resume());
  }
  // The length comes from the caller, so the loaded buffer needs no terminating zero.
  static std::string Text(void* buffer, size_t bytes) { return std::string(static_cast<char*>(buffer), bytes); }

  RecordingHost mRecorder;
  std::unique_ptr<BackgroundLoader> mLoader;
};

TEST_F(BackgroundLoaderTest, FileJobsRunOnTheLoaderThreadInRequestOrder) {
  constexpr int kJobs = 12;
  for (int i = 0; i < kJobs; ++i) Put("Data/file" + std::to_string(i) + ".txt", "file " + std::to_string(i));
  Start();
  uint32_t states[kJobs] = {};
  void* results[kJobs] = {};
  uint32_t firstId = 0;
  for (int i = 0; i < kJobs; ++i) {
    const std::string name = "REC|Data/file" + std::to_string(i) + ".txt";
    // The loader thread writes through both addresses later, so the two arrays have to outlive the
    // jobs. This holds because the test waits for the last job before it goes on.
    const uint32_t id = mLoader->QueueFileLoad(&results[i], &states[i], name.c_str(), 0);
    if (i == 0) firstId = id;
    EXPECT_EQ(id, firstId + static_cast<uint32_t>(i));
    // Results come back in order: reading from the last job to the first,
    // a job seen done means every earlier one was done before it.
    bool seenDone = false;
    // The direction of this scan is what makes it valid. Going upward, job 0 could be read as
    // unfinished and then complete just before job 1 is read as done, which would look like a
    // wrong order. Going downward, a later job seen done proves that the earlier ones, read
    // afterwards, must be done too.
    for (int j = i; j >= 0; --j) {
      const bool done = BackgroundLoader::ReadState(&states[j]) == BackgroundLoader::kStateDone;
      EXPECT_TRUE(done || !seenDone) << "job " << j << " after a later one";
      seenDone = seenDone || done;
    }
  }
  // Waiting for the last job is enough, since jobs complete in request order. The loop below
  // confirms it for each of them.
  ASSERT_TRUE(WaitFor([&] { return BackgroundLoader::ReadState(&states[kJobs - 1]) == BackgroundLoader::kStateDone; }));
  for (int i = 0; i < kJobs; ++i) {
    EXPECT_EQ(BackgroundLoader::ReadState(&states[i]), BackgroundLoader::kStateDone);
    const std::string expected = "file " + std::to_string(i);
    ASSERT_NE(results[i], nullptr);
    EXPECT_EQ(Text(results[i], expected.size()), expected);
    // A finished job hands its buffer to the requester, who frees it as a char array.
    delete[] static_cast<char*>(results[i]);
  }
  const std::vector<std::string> opens = mRecorder.Opens();
  // Twelve jobs must give exactly twelve opens, so a file opened twice or skipped fails here
  // before the names are compared.
  ASSERT_EQ(opens.size(), static_cast<size_t>(kJobs));
  for (int i = 0; i < kJobs; ++i) EXPECT_EQ(opens[i], "Data/file" + std::to_string(i) + ".txt");
  for (Platform::Thread* thread : mRecorder.Threads()) {
    EXPECT_EQ(thread, mLoader->GetHandle());
    EXPECT_NE(thread, Platform::CurrentThread());
  }
  EXPECT_EQ(mLoader->GetQueuedCount(), 0);
}

TEST_F(BackgroundLoaderTest, AFileThatCannotBeReadGivesANullResult) {
  Start();
  uint32_t state = 0;
  // Starts out non-null, so the null checked below can only come from the loader having written
  // it.
  void* result = reinterpret_cast<void*>(1);
  mLoader->QueueFileLoad(&result, &state, "Data/absent.bin", 0);
  ASSERT_TRUE(WaitFor([&] { return BackgroundLoader::ReadState(&state) == BackgroundLoader::kStateDone; }));
  EXPECT_EQ(result, nullptr);
}

// Each round waits for its job before queueing the next, so the loader keeps running out of work
// and has to be woken again. One missed wake-up in the 300 rounds leaves a job undone and shows as
// a timeout in WaitFor.
TEST_F(BackgroundLoaderTest, NoWakeUpIsLost) {
  Put("tiny.txt", "t");
  Start();
  for (int i = 0; i < 300; ++i) {
    uint32_t state = 0;
    void* result = nullptr;
    mLoader->QueueFileLoad(&result, &state, "tiny.txt", 0);
    ASSERT_TRUE(WaitFor([&] { return BackgroundLoader::ReadState(&state) == BackgroundLoader::kStateDone; }))
        << "round " << i;
    delete[] static_cast<char*>(result);
  }
}

TEST_F(BackgroundLoaderTest, PausedJobsWaitAndCancelledOnesStayQueued) {
  Put("a.txt", "a");
  Put("b.txt", "b");
  Start();
  mLoader->Pause();
  // Pauses are counted. The second one makes the first Unpause below insufficient to start the
  // jobs.
  mLoader->Pause();
  uint32_t stateA = 0, stateB = 0;
  void* resultA = nullptr;
  void* resultB = nullptr;
  const uint32_t idA = mLoader->QueueFileLoad(&resultA, &stateA, "a.txt", 0);
  mLoader->QueueFileLoad(&resultB, &stateB, "b.txt", 0);
  // Gives the loader thread chances to run, so that a pause without effect would show as a changed
  // state.
  for (int i = 0; i < 50; ++i) Platform::YieldThread();
  EXPECT_EQ(BackgroundLoader::ReadState(&stateA), BackgroundLoader::kStateQueued);
  EXPECT_TRUE(mLoader->CancelJob(idA));
  // The id no longer names a job that can be cancelled, so the second attempt reports false.
  EXPECT_FALSE(mLoader->CancelJob(idA));
  // Two jobs were queued and one was cancelled, which leaves b.txt alone.
  EXPECT_EQ(mLoader->GetQueuedCount(), 1);

  mLoader->Unpause(true);
  EXPECT_TRUE(mLoader->IsPaused());  // two pauses, one unpause
  for (int i = 0; i < 50; ++i) Platform::YieldThread();
  EXPECT_EQ(BackgroundLoader::ReadState(&stateB), BackgroundLoader::kStateQueued);
  mLoader->Unpause(true);
  EXPECT_FALSE(mLoader->IsPaused());
  ASSERT_TRUE(WaitFor([&] { return BackgroundLoader::ReadState(&stateB) == BackgroundLoader::kStateDone; }));
  EXPECT_EQ(Text(resultB, 1), "b");
  delete[] static_cast<char*>(resultB);
  // Cancelling a waiting job leaves the requester's variables untouched. The state stays at queued
  // for good, so code that polls it has to remember that it cancelled.
  EXPECT_EQ(BackgroundLoader::ReadState(&stateA), BackgroundLoader::kStateQueued);
  EXPECT_EQ(resultA, nullptr);
  EXPECT_EQ(mRecorder.Opens().size(), 0u);  // b went through HOST, a never opened
}

TEST_F(BackgroundLoaderTest, ACancelDuringTheRunDropsTheResult) {
  Put("slow.txt", "slow");
  Start();
  mRecorder.mHold = true;
  uint32_t state = 0;
  void* result = nullptr;
  const uint32_t id = mLoader->QueueFileLoad(&result, &state, "REC|slow.txt", 0);
  // The job must be inside its open before the cancel. Otherwise the test might cancel a job that
  // is still waiting, which is a different case.
  ASSERT_TRUE(WaitFor([&] { return BackgroundLoader::ReadState(&state) == BackgroundLoader::kStateLoading; }));
  EXPECT_TRUE(mLoader->CancelJob(id));
  EXPECT_FALSE(mLoader->CancelJob(id));  // already marked
  mRecorder.mHold = false;
  // The queue count is watched because the state of a job cancelled during its run never reaches
  // done.
  ASSERT_TRUE(WaitFor([&] { return mLoader->GetQueuedCount() == 0; }));
  // The buffer was freed by the loader (the leak checker would say so).
  EXPECT_EQ(BackgroundLoader::ReadState(&state), BackgroundLoader::kStateLoading);
  EXPECT_EQ(result, nullptr);
}

TEST_F(BackgroundLoaderTest, CancelAllWaitsForTheRunningJob) {
  Put("slow.txt", "slow");
  Put("next.txt", "next");
  Start();
  mRecorder.mHold = true;
  uint32_t states[2] = {};
  void* results[2] = {};
  mLoader->QueueFileLoad(&results[0], &states[0], "REC|slow.txt", 0);
  mLoader->QueueFileLoad(&results[1], &states[1], "next.txt", 0);
  ASSERT_TRUE(WaitFor([&] { return BackgroundLoader::ReadState(&states[0]) == BackgroundLoader::kStateLoading; }));
  // CancelAll(true) blocks this thread until the running job ends, so another thread has to lift
  // the hold. The delay makes it likely that CancelAll is already waiting by then.
  std::thread release([this] {
    Platform::Sleep(20);
    mRecorder.mHold = false;
  });
  mLoader->CancelAll(true);
  release.join();
  // The running job was let finish; whatever had not started is gone.
  EXPECT_EQ(mLoader->GetQueuedCount(), 0);
  EXPECT_FALSE(mLoader->IsPaused());
  // Unlike a running job cancelled by its id, one that CancelAll waits for still delivers its
  // result, so the buffer has to be freed here.
  EXPECT_EQ(BackgroundLoader::ReadState(&states[0]), BackgroundLoader::kStateDone);
  ASSERT_NE(results[0], nullptr);
  EXPECT_EQ(Text(results[0], 4), "slow");
  delete[] static_cast<char*>(results[0]);
  // The next job may have slipped in before the pause took hold.
  if (BackgroundLoader::ReadState(&states[1]) == BackgroundLoader::kStateDone) {
    delete[] static_cast<char*>(results[1]);
  } else {
    EXPECT_EQ(BackgroundLoader::ReadState(&states[1]), BackgroundLoader::kStateQueued);
    EXPECT_EQ(results[1], nullptr);
  }
}

TEST_F(BackgroundLoaderTest, AFullJobTableRefusesTheRequest) {
  DebugCapture capture;
  Put("f.txt", "f");
  // A table of four records makes the limit quick to reach. The pause that follows keeps all four
  // occupied, as no job can finish and free its record.
  Start(4);
  mLoader->Pause();
  uint32_t states[5] = {};
  void* results[5] = {};
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(mLoader->QueueFileLoad(&results[i], &states[i], "f.txt", 0), BackgroundLoader::kNoJob);
  results[4] = reinterpret_cast<void*>(1);
  EXPECT_EQ(mLoader->QueueFileLoad(&results[4], &states[4], "f.txt", 0), BackgroundLoader::kNoJob);
  // A refused request is reported as done with a null result. A caller that ignores the returned
  // id and polls the state therefore sees a failed load instead of waiting forever.
  EXPECT_EQ(states[4], BackgroundLoader::kStateDone);
  EXPECT_EQ(results[4], nullptr);
  EXPECT_TRUE(capture.Contains("in use"));

  // A name longer than a record holds is refused, not cut.
  const std::string longName(BackgroundLoader::kNameBytes, 'n');
  // Empties the table first, so the refusal below is due to the name and not to a lack of records.
  // The name has kNameBytes characters, and its terminating zero would need one byte more.
  mLoader->CancelAll(false);
  mLoader->Unpause(true);
  EXPECT_EQ(mLoader->QueueFileLoad(&results[0], &states[0], longName.c_str(), 0), BackgroundLoader::kNoJob);
}

// Written by the release hook on the loader thread while the test polls, hence the atomics.
std::atomic<int> gReleased{0};
std::atomic<Platform::Thread*> gReleaseThread{nullptr};
// Has no lock. The test clears it before queueing a job that uses the hooks, and reads it after
// that job is seen done, so the two threads do not touch it at the same time.
std::vector<std::string> gModelCalls;
int gModel = 0;

// Writes its arguments down as one line of text, with the numbers in decimal and the third vector
// element cut to an integer. The returned address serves as a recognisable model.
void* LoadModelHook(const char* name, uint32_t flags, uint32_t variant, const float vector[3]) {
  gModelCalls.push_back("load " + std::string(name) + " " + std::to_string(flags) + " " + std::to_string(variant) +
                        " " + std::to_string(static_cast<int>(vector[2])));
  return &gModel;
}
bool ReleaseModelHook(void*) {
  ++gReleased;
  gReleaseThread = Platform::CurrentThread();
  return true;
}
void AddPathHook(const char* path) { gModelCalls.push_back("add " + std::string(path)); }
void RemovePathHook(const char* path) { gModelCalls.push_back("remove " + std::string(path)); }
const BackgroundLoader::ModelHooks kHooks = {&LoadModelHook, &ReleaseModelHook, &AddPathHook, &RemovePathHook};

TEST_F(BackgroundLoaderTest, ModelJobsGoThroughTheRenderersHooks) {
  Start();
  uint32_t state = 0;
  void* result = nullptr;
  const float vector[3] = {1.0f, 2.0f, 3.0f};
  mLoader->QueueModelLoad(&result, &state, "Vehicles\\Quad", 0x2090, 2, vector, "Vehicles\\Textures", nullptr);
  ASSERT_TRUE(WaitFor([&] { return BackgroundLoader::ReadState(&state) == BackgroundLoader::kStateDone; }));
  // Without hooks a model job still runs to done, with a null result, so pollers are not left
  // waiting.
  EXPECT_EQ(result, nullptr);  // no hooks yet: no model

  gModelCalls.clear();
  BackgroundLoader::SetModelHooks(&kHooks);
  mLoader->QueueModelLoad(&result, &state, "Vehicles\\Quad", 0x2090, 2, vector, "Vehicles\\Textures", "");
  ASSERT_TRUE(WaitFor([&] { return BackgroundLoader::ReadState(&state) == BackgroundLoader::kStateDone; }));
  EXPECT_EQ(result, &gModel);
  // The texture path is added before the load and removed after it, so it applies to this load
  // alone. In the middle entry 8336 is 0x2090 in decimal, 2 is the variant and 3 is vector[2].
  EXPECT_EQ(gModelCalls, (std::vector<std::string>{"add Vehicles\\Textures", "load Vehicles\\Quad 8336 2 3",
                                                   "remove Vehicles\\Textures"}));
}

TEST_F(BackgroundLoaderTest, TheReleaseListIsFixedAndRunsOnTheLoaderThread) {
  DebugCapture capture;
  BackgroundLoader::SetModelHooks(&kHooks);
  gReleased = 0;
  // Listed before the thread first runs, so nothing is released meanwhile.
  mLoader = std::make_unique<BackgroundLoader>(BackgroundLoader::kJobCount);
  // Static, so the addresses stay valid after the test body ends. The model queued in the last
  // line may still be listed at that point.
  static int models[BackgroundLoader::kReleaseSlots + 1];
  EXPECT_TRUE(mLoader->QueueModelRelease(&models[0]));
  // Listing a model twice succeeds without taking a second slot, so the count stays at 1.
  EXPECT_TRUE(mLoader->QueueModelRelease(&models[0]));
  EXPECT_EQ(mLoader->GetReleaseCount(), 1);
  // With models[0] already listed, these fill the remaining slots exactly. The one extra element
  // of the array is then the first to be refused.
  for (int i = 1; i < BackgroundLoader::kReleaseSlots; ++i) EXPECT_TRUE(mLoader->QueueModelRelease(&models[i]));
  EXPECT_FALSE(mLoader->QueueModelRelease(&models[BackgroundLoader::kReleaseSlots]));
  EXPECT_TRUE(capture.Contains("release list"));
  EXPECT_EQ(mLoader->GetReleaseCount(), BackgroundLoader::kReleaseSlots);
  EXPECT_EQ(gReleased.load(), 0);

  ASSERT_TRUE(mLoader->Resume());
  ASSERT_TRUE(WaitFor([&] { return gReleased.load() == BackgroundLoader::kReleaseSlots; }));
  EXPECT_EQ(gReleaseThread.load(), mLoader->GetHandle());
  EXPECT_EQ(mLoader->GetReleaseCount(), 0);
  // The same model that was refused above is accepted now that the thread has emptied the list.
  EXPECT_TRUE(mLoader->QueueModelRelease(&models[BackgroundLoader::kReleaseSlots]));
}

TEST_F(BackgroundLoaderTest, DestructionCancelsWhatIsQueued) {
  Put("f.txt", "f");
  Start();
  mLoader->Pause();
  uint32_t states[3] = {};
  void* results[3] = {};
  for (int i = 0; i < 3; ++i) mLoader->QueueFileLoad(&results[i], &states[i], "f.txt", 0);
  mLoader.reset();
  // Cancelling with wait lifts the pause for a moment, so a job may have run.
  for (int i = 0; i < 3; ++i) {
    // The loader and its thread are gone, so the states can be read directly. Each job either ran
    // completely or was left untouched.
    if (states[i] == BackgroundLoader::kStateDone) {
      delete[] static_cast<char*>(results[i]);
    } else {
      EXPECT_EQ(states[i], BackgroundLoader::kStateQueued);
      EXPECT_EQ(results[i], nullptr);
    }
  }
}

// Headless runs: what a page polls must not follow the loader thread's pace.
TEST_F(BackgroundLoaderTest, ReadsThatWaitSeeTheirJobDoneUnlessPausedOrCancelled) {
  Put("slow.txt", "slow");
  Put("a.txt", "a");
  Put("b.txt", "b");
  Start();
  // Makes the loader known globally and turns on waiting reads for the length of the test. The
  // destructor also runs when an assertion returns early, and it does so before TearDown destroys
  // the loader, so no pointer to a dead loader stays registered.
  struct Waiting {
    explicit Waiting(BackgroundLoader* loader) {
      SetBackgroundLoader(loader);
      BackgroundLoader::SetReadsWaitForJobs(true);
    }
    ~Waiting() {
      BackgroundLoader::SetReadsWaitForJobs(false);
      SetBackgroundLoader(nullptr);
    }
  } waiting(mLoader.get());

  // A job held in its open: the first read still sees it done.
  mRecorder.mHold = true;
  uint32_t state = 0;
  void* result = nullptr;
  mLoader->QueueFileLoad(&result, &state, "REC|slow.txt", 0);
  // Has to be started before the read below, since that read blocks this thread until the held job
  // is done.
  std::thread release([this] {
    Platform::Sleep(30);
    mRecorder.mHold = false;
  });
  // One plain read without WaitFor is the point here: the read itself does the waiting.
  EXPECT_EQ(BackgroundLoader::ReadState(&state), BackgroundLoader::kStateDone);
  release.join();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(Text(result, 4), "slow");
  delete[] static_cast<char*>(result);

  // Paused by the reader's thread: nothing runs, so the read does not wait.
  mLoader->Pause();
  uint32_t stateA = 0, stateB = 0;
  void* resultA = nullptr;
  void* resultB = nullptr;
  const uint32_t idA = mLoader->QueueFileLoad(&resultA, &stateA, "a.txt", 0);
  mLoader->QueueFileLoad(&resultB, &stateB, "b.txt", 0);
  EXPECT_EQ(BackgroundLoader::ReadState(&stateA), BackgroundLoader::kStateQueued);
  EXPECT_TRUE(mLoader->CancelJob(idA));
  mLoader->Unpause(true);
  // With the pause lifted, the read waits again, and b.txt is done when it returns.
  EXPECT_EQ(BackgroundLoader::ReadState(&stateB), BackgroundLoader::kStateDone);
  ASSERT_NE(resultB, nullptr);
  EXPECT_EQ(Text(resultB, 1), "b");
  delete[] static_cast<char*>(resultB);
  // A cancelled job never becomes done: its read returns once the queue is empty.
  EXPECT_EQ(BackgroundLoader::ReadState(&stateA), BackgroundLoader::kStateQueued);
  EXPECT_EQ(resultA, nullptr);
}

}  // namespace
