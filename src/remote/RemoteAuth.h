// Passwords, sessions and the brake on guessing for the remote control.
//
// A password is kept only as "pbkdf2-sha256$<iterations>$<salt>$<key>" (salt
// 16 random bytes and key 32 bytes, both in Base64): PBKDF2 with SHA-256 over
// the UTF-8 password. A session is 32 random bytes from the system's random
// source, sent to the browser as a cookie and known here only by its SHA-256;
// it ends after SessionIdle without a request and SessionMax after the login.
// Every failed login makes its address wait before the next try: one second
// after the first failure, doubling up to a minute; a good login clears it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace halvyn {

constexpr int RemoteHashIterations = 60000;

// A new stored form of the password with a fresh salt.
std::string HashRemotePassword(const std::string& password, int iterations = RemoteHashIterations);
// True when the password matches the stored form; false for a malformed one.
bool VerifyRemotePassword(const std::string& password, const std::string& stored);

enum class TRemoteRole { None, ReadOnly, Control };

class TRemoteAuth {
public:
  using TClock = std::chrono::steady_clock;

  // The stored forms of the control password and of the read-only password
  // (stage and overlay); an empty form means no such password. Ends every
  // session.
  void SetPasswords(const std::string& controlHash, const std::string& readOnlyHash);
  bool HasPassword() const { return !FControlHash.empty(); }

  struct TLoginResult {
    int Status = 401;       // 200 logged in, 401 wrong password, 429 wait first
    std::string Token;      // the new session's token when 200
    TRemoteRole Role = TRemoteRole::None;
    int RetryAfter = 0;     // seconds to wait when 429
  };
  // peer: the client's address; IPv6 addresses of one /64 network count as one.
  TLoginResult Login(const std::string& password, const std::string& peer);
  // The role of a session token, None for an unknown or expired one. A known
  // session's idle time starts again.
  TRemoteRole Session(const std::string& token);
  void Logout(const std::string& token);
  void EndSessions() { FSessions.clear(); }

  // Replaceable for tests.
  std::function<TClock::time_point()> Now = [] { return TClock::now(); };
  // Checks a password against a stored form; the server runs it off the
  // user interface thread (see OffThread.h).
  std::function<bool(const std::string& password, const std::string& stored)> Verify = VerifyRemotePassword;
  std::chrono::seconds SessionIdle{std::chrono::hours(8)};
  std::chrono::seconds SessionMax{std::chrono::hours(24)};
  // Sessions kept at most; the oldest goes first.
  size_t MaxSessions = 256;

private:
  struct TSession {
    TRemoteRole Role = TRemoteRole::None;
    TClock::time_point Created, LastUsed;
  };
  struct TPeer {
    int Failures = 0;
    TClock::time_point LockedUntil;
  };
  void Prune(TClock::time_point now);
  std::string FControlHash, FReadOnlyHash;
  std::map<std::string, TSession> FSessions; // by SHA-256 of the token
  std::map<std::string, TPeer> FPeers;       // by address
};

} // namespace halvyn
