// The marks of runs in progress in the save folders (engine::RunMark): a run
// that ends unseen (killed, a hang ended by the system, a power cut) leaves
// its mark behind, and the next start takes it for an abnormal end.
#pragma once

namespace game::savedata {

// Begins the run, at start-up, before any scene: in the save folder of every
// language, the marks of runs that ended unseen are taken, and where an
// automatic save is there to offer, the abnormal-end marker is written for
// the next preface in that language. Where it cannot be written, one of the
// marks stays in its place, for that preface to find (ClaimAbnormalEnd):
// nothing is offered from memory, and a start that ends at its language
// menu or plays another language loses no end. What is found, and where it
// is kept, is logged. From then on MarkRun marks this run.
void BeginRun();

// Marks this run in the current language's save folder, from the first
// scene past the language menu, at each call until it is made; the first
// failure is logged, and the run goes on. Nothing outside a begun run.
void MarkRun();

// A clean end (the title's quit, the window closed): the run's mark goes,
// and the run is over. What its preface asked about, unanswered, is let go
// and stays for the next start.
void EndRun();

}  // namespace game::savedata
