// A session manager of the X11 session protocol (XSMP, over ICE) for the end-to-end tests: it
// listens on a local socket of its own, takes the clients that connect (SESSION_MANAGER =
// address()) and plays a logout to them as a desktop's session manager does: SaveYourself with
// shutdown, then Die. Kept apart from the tests' source: the X11 headers define True, False,
// Bool and Status as macros.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class SessionManager {
 public:
  static constexpr int kRestartNever = 3;  // SmRestartNever, a client's RestartStyleHint

  // What one client did, as the session manager saw it.
  struct Client {
    bool registered = false;
    bool saveDone = false;                    // SaveYourselfDone came
    bool saveSucceeded = false;               // ... with success
    int interactRequests = 0;                 // InteractRequest: the client wanted to ask the user something
    bool closed = false;                      // CloseConnection came, or the connection ended
    int restartStyleHint = -1;                // the RestartStyleHint property (SmRestart*), -1 when never set
    std::vector<std::string> restartCommand;  // the RestartCommand property
  };

  SessionManager();
  ~SessionManager();
  SessionManager(const SessionManager&) = delete;
  SessionManager& operator=(const SessionManager&) = delete;

  // Empty once listening; else why not.
  const std::string& error() const;
  // The value of SESSION_MANAGER for a client (the local socket only).
  const std::string& address() const;

  // Handles connections and messages until cond() holds or seconds have passed; cond()'s value.
  bool runUntil(const std::function<bool()>& cond, double seconds);

  // The clients in the order they connected.
  const std::vector<Client>& clients() const;

  // A logout's first step to every registered client: SaveYourself (save both, shutdown,
  // interaction allowed, not fast); then Die to every client.
  void saveYourselfForLogout();
  void die();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
