// The marks of runs in progress in the save folders (engine::RunMark): a run
// that ends unseen (killed, a hang ended by the system, a power cut) leaves
// its mark behind, and the next start takes it for an abnormal end.
#pragma once

namespace game::savedata {

// Begins the run, at start-up, before any scene: in the save folder of every
// language, the marks of runs that ended unseen are taken, and where an
// automatic save is there to offer, it is offered at this start
// (TakeUnseenEndOffer) and the abnormal-end marker is written for a later
// one; what is found, and a marker that cannot be written, is logged. From
// then on MarkRun marks this run.
void BeginRun();

// Whether this start found a run that ended unseen beside an automatic save
// in the current language's save folder; true once a start.
bool TakeUnseenEndOffer();

// Marks this run in the current language's save folder, from the first
// scene past the language menu, at each call until it is made; the first
// failure is logged, and the run goes on. Nothing outside a begun run.
void MarkRun();

// A clean end (the title's quit, the window closed): the run's mark goes,
// and the run is over.
void EndRun();

}  // namespace game::savedata
