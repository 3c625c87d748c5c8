#pragma once
// The exit codes of armybattle, as the README lists them. Scripts and the crash harness rely on them;
// every return of main, of the balance modes and of a balance worker is one of these.

namespace App {

inline constexpr int kExitOk = 0;
/// The data directory cannot be made, the headless bot got stuck, or a balance run failed (a fight, a
/// worker, MPI or a file).
inline constexpr int kExitFailure = 1;
/// A bad command line, culture or configuration asset.
inline constexpr int kExitBadInput = 2;
/// No display for the window.
inline constexpr int kExitNoDisplay = 3;
/// The saved game cannot be opened now (another game holds it, the file is busy or locked, the
/// folder or file is read-only, no permission, an I/O error); nothing was moved or changed.
inline constexpr int kExitStoreUnavailable = 4;
/// The progress of this run could not be saved (a full disk, a read-only journal, a busy file).
inline constexpr int kExitNotSaved = 5;

}  // namespace App
