#pragma once
// The thread contract of a call: one vocabulary, written beside every public
// call of the framework, the plug-in, the engine, the synthesis and the
// graphics layer, in brackets: [thread & state, cost, cost, ...]. This file
// holds no code.
//
// Thread and state: who may call, and when.
//   [any-thread]                 any thread, also while other threads call in
//   [main-thread]                the host's main (UI) thread, processing or not
//   [main-thread & !processing]  the main thread while the host does not call
//                                process: before the processing set-up and
//                                between setActive(false) and setActive(true).
//                                These calls hold the plug-in mutex, which the
//                                audio callback only ever tries: a host that
//                                overlaps them with process gets silence for
//                                that block, never a wait
//   [audio-thread & processing]  the host's audio thread inside its process
//                                call (or a tool that drives the callback)
//   [worker-thread]              the plug-in's own worker thread; for the
//                                calls of an impulse-response computation
//                                (synth/), also whichever thread runs one
//                                synchronously in its place: the main thread
//                                at set-up and activation, the audio thread
//                                in offline rendering, a tool
//   [helper-thread]              a thread that a [worker-thread] call of a
//                                computation starts for part of its work and
//                                joins before it returns (a ForkTeam's
//                                helpers, the room tables' second thread): it
//                                runs only what that call hands it, on memory
//                                the call owns, and takes no lock but the
//                                team's own and the transform planner's
//   [construction]               while the object is being built, before any
//                                other thread can reach it
// Alternatives are joined with "or": [main-thread or audio-thread & processing].
//
// Cost: what the call may do besides computing. A call tagged with none of
// these is real-time safe: it allocates nothing, takes no lock (a try of a
// lock that gives up at once does not count), makes no system call and never
// waits for another thread, so the audio callback may make it.
//   allocates  may allocate or free memory
//   locks      may wait for a short critical section of another thread (a
//              lock it holds, a state it is publishing); never one that the
//              audio callback would have to wait for
//   blocks     may take long: waits for another thread's work (a computation
//              running on the worker) or does such work itself (computes an
//              impulse response: up to seconds at high sample rates)
// A call that "allocates" or "blocks" also says so in words where it matters
// (what it computes, whom it waits for).
//
// Hooks a plug-in overrides carry the tag of the thread that calls them, and
// must keep its cost: a hook called from [audio-thread & processing] must be
// real-time safe itself.
