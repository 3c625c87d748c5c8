#pragma once
// The exit codes of armybattle, as the README lists them. Scripts and the crash harness rely on them;
// every return of main, of the balance modes and of a balance worker is one of these.

namespace App {

inline constexpr int kExitOk = 0;
/// The data directory cannot be made, the headless bot got stuck, the screenshot cannot be written, or
/// a balance run failed (a fight, a worker, MPI or a file).
inline constexpr int kExitFailure = 1;
/// A bad command line, culture or configuration asset; on a device, an A/B test description error
/// (Qarn::AnalyticABTestModule::AB_TEST_CONFIG_EXIT_CODE).
inline constexpr int kExitBadInput = 2;
/// No display for the window.
inline constexpr int kExitNoDisplay = 3;
/// The saved game cannot be opened now (another game holds it, the file is busy or locked by another
/// process, the folder, file or medium is read-only, no permission, an I/O error, no room to create
/// it); nothing was moved or changed.
inline constexpr int kExitStoreUnavailable = 4;
/// The progress of this run could not be saved (a full disk, an I/O error, a file made unwritable).
inline constexpr int kExitNotSaved = 5;

}  // namespace App
