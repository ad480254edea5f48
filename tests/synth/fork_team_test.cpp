// The helper threads of a computation: every task runs once, on a member it
// was offered to, and what a task throws reaches the member that offered it.

#include "synth/fork_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace olvenna::decay {
namespace {

// A binary tree of tasks as the decay's halves make them: each node offers
// its left child and runs its right one, from whichever member it runs on.
// Leaves record the member that ran them and take long enough that the
// helpers get some of them.
void Node(ForkTeam& team, int member, int depth, int index, std::vector<std::atomic<int>>& ranBy) {
  if (depth == 0) {
    ranBy[size_t(index)].store(member);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return;
  }
  RunBoth(
      &team, [&](int runner) { Node(team, runner, depth - 1, 2 * index, ranBy); },
      [&] { Node(team, member, depth - 1, 2 * index + 1, ranBy); }, member);
}

TEST(ForkTeam, NestedTasksAllRunOnceSharedAmongTheMembers) {
  for (int helpers : {1, 3}) {
    SCOPED_TRACE("helpers=" + std::to_string(helpers));
    ForkTeam team(helpers);
    ASSERT_EQ(team.Helpers(), helpers);
    std::vector<std::atomic<int>> ranBy(64);
    for (auto& r : ranBy) r.store(-1);
    Node(team, 0, 6, 0, ranBy);
    std::vector<int> perMember(size_t(helpers) + 1, 0);
    for (const auto& r : ranBy) {
      ASSERT_GE(r.load(), 0);
      ASSERT_LE(r.load(), helpers);
      ++perMember[size_t(r.load())];
    }
    // 64 leaves of 200 µs: every helper finds some of them.
    for (int m = 1; m <= helpers; ++m) EXPECT_GT(perMember[size_t(m)], 0) << "member " << m;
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
  RunBoth(&team, [&] { ++done; }, [&] { ++done; });
  EXPECT_EQ(done.load(), 2);
}

}  // namespace
}  // namespace olvenna::decay
