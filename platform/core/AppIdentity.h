#pragma once
// Who the running program is, as far as the framework's own names and strings go: its name on the
// window, the prefix of the environment variables that carry settings, the web client's User-Agent, the
// name of the folder the program keeps its files in when it was given none, and the development host
// store's built-in pass phrase and salt. The application gives it once, at the start of main, before anything
// reads a setting, sends a request or opens a store; a program that gives none (a framework test) runs under
// the framework's neutral defaults.
//
//   Engine::AppIdentity::Set({.settingsPrefix = "MYGAME_", .userAgent = "MyGame", .folderName = "mygame"});

#include <string>

namespace Engine {

struct AppIdentity {
    std::string displayName = "Qarn";      // what a player sees: the desktop window's title
    std::string settingsPrefix = "QARN_";  // "http.body_cap" is read from QARN_HTTP_BODY_CAP
    std::string userAgent = "Qarn";
    std::string folderName = "qarn";  // Application::DataPath's default: <temporary directory>/<folderName>
    /// The development host's encrypted preferences (EncryptedPrefs): the default of the setting
    /// "dev_prefs.pass_phrase" and the key derivation's salt. Changing either makes stored entries
    /// unreadable.
    std::string devPrefsPassPhrase = "qarn-development-host-prefs";
    std::string devPrefsSalt = "qarn.dev-prefs.v1";

    static const AppIdentity& Current();
    static void Set(AppIdentity identity);
};

}  // namespace Engine
