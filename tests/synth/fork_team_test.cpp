// The helper threads of a computation: every task runs once, on a member it
// was offered to, and what a task throws reaches the member that offered it.

#include "synth/fork_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace olvenna {
namespace {

// Holds each member's first leaf until every member has reached one: the
// member that offers the tree's tasks waits in its first leaf, its offers
// stay up, and each helper takes one of them and waits in that one's first
// leaf, so every member runs some of the tree whatever the timing.
class FirstLeaves {
 public:
  explicit FirstLeaves(int members) : mSeen(size_t(members), false), mMissing(members) {}
  void Arrive(int member) {
    std::unique_lock<std::mutex> lock(mMutex);
    if (mSeen[size_t(member)]) return;
    mSeen[size_t(member)] = true;
    if (--mMissing == 0) mAll.notify_all();
    mAll.wait(lock, [&] { return mMissing == 0; });
  }

 private:
  std::mutex mMutex;
  std::condition_variable mAll;
  std::vector<bool> mSeen;
  int mMissing;
};

// A binary tree of tasks as the decay's halves make them: each node offers
// its left child and runs its right one, from whichever member it runs on.
// Leaves record the member that ran them.
void Node(ForkTeam& team, int member, int depth, int index, FirstLeaves& first,
          std::vector<std::atomic<int>>& ranBy) {
  if (depth == 0) {
    first.Arrive(member);
    ranBy[size_t(index)].store(member);
    return;
  }
  RunBoth(
      &team, [&](int runner) { Node(team, runner, depth - 1, 2 * index, first, ranBy); },
      [&] { Node(team, member, depth - 1, 2 * index + 1, first, ranBy); }, member);
}

TEST(ForkTeam, NestedTasksAllRunOnceSharedAmongTheMembers) {
  for (int helpers : {1, 3}) {
    SCOPED_TRACE("helpers=" + std::to_string(helpers));
    ForkTeam team(helpers);
    ASSERT_EQ(team.Helpers(), helpers);
    std::vector<std::atomic<int>> ranBy(64);
    for (auto& r : ranBy) r.store(-1);
    FirstLeaves first(helpers + 1);
    Node(team, 0, 6, 0, first, ranBy);
    std::vector<int> perMember(size_t(helpers) + 1, 0);
    for (const auto& r : ranBy) {
      ASSERT_GE(r.load(), 0);
      ASSERT_LE(r.load(), helpers);
      ++perMember[size_t(r.load())];
    }
    for (int m = 0; m <= helpers; ++m) EXPECT_GT(perMember[size_t(m)], 0) << "member " << m;
  }
}

TEST(ForkTeam, ATaskRunsOnlyOnTheMembersItIsOfferedTo) {
  ForkTeam team(3);
  for (unsigned members : {0b0011u, 0b0101u, 0b1000u}) {
    for (int round = 0; round < 20; ++round) {
      int ranOn = -1;
      RunBoth(
          &team, [&](int runner) { ranOn = runner; },
          [] { std::this_thread::sleep_for(std::chrono::microseconds(300)); }, 0, members);
      ASSERT_GE(ranOn, 0);
      EXPECT_TRUE((members >> ranOn) & 1u || ranOn == 0) << "mask " << members << " ran on " << ranOn;
    }
  }
}

TEST(ForkTeam, WhatATaskThrowsReachesTheMemberThatOfferedIt) {
  ForkTeam team(2);
  // Thrown on a helper (the offering member sleeps meanwhile) or here; and
  // the offering member's own failure wins over its task's.
  EXPECT_THROW(RunBoth(
                   &team, [] { throw std::runtime_error("task"); },
                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }),
               std::runtime_error);
  try {
    RunBoth(
        &team, [] { throw std::logic_error("task"); }, [] { throw std::runtime_error("own"); });
    FAIL() << "nothing thrown";
  } catch (const std::runtime_error&) {
  }
  // The team still works.
  std::atomic<int> done{0};
  RunBoth(
      &team, [&] { ++done; }, [&] { ++done; });
  EXPECT_EQ(done.load(), 2);
}

TEST(ForkTeam, AForkedTaskHasRunOnceJoinedAndAtOnceWithoutATeam) {
  // Without a team it runs as it is forked: a schedule written for two
  // threads runs on one in the order it is written.
  std::vector<int> order;
  ForkedTask alone(nullptr, [&] { order.push_back(1); });
  order.push_back(2);
  alone.Join();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));

  ForkTeam team(1);
  std::atomic<bool> ran{false};
  ForkedTask task(&team, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ran = true;
  });
  task.Join();
  EXPECT_TRUE(ran.load());
  ForkedTask failing(&team, [] { throw std::runtime_error("task"); });
  EXPECT_THROW(failing.Join(), std::runtime_error);

  // Left unjoined on the way out of a failure: finished before its scope
  // ends (the frame it writes to is still there), its own failure dropped.
  std::atomic<bool> finished{false};
  try {
    ForkedTask unjoined(&team, [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      finished = true;
      throw std::logic_error("task");
    });
    throw std::runtime_error("own");
  } catch (const std::runtime_error&) {
    EXPECT_TRUE(finished.load());
  }
}

}  // namespace
}  // namespace olvenna
