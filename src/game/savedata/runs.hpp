// The marks of runs in progress in the save folders (engine::RunMark): a run
// that ends unseen (killed, a hang ended by the system, a power cut) leaves
// its mark behind, and the next start takes it for an abnormal end.
#pragma once

namespace game::savedata {

// Begins the run, at start-up, before any scene: in the save folder of every
// language, the marks of runs that ended unseen become the abnormal-end
// marker there when an automatic save is there to offer; what is found is
// logged. From then on MarkRun marks this run.
void BeginRun();

// Marks this run in the current language's save folder, once a run, from
// the first scene past the language menu; a failure is logged, and the run
// goes on. Nothing outside a begun run.
void MarkRun();

// A clean end (the title's quit, the window closed): the run's mark goes,
// and the run is over.
void EndRun();

}  // namespace game::savedata
