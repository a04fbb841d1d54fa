// The tests' XSMP session manager; see session_manager.h. Written on libSM's and libICE's
// session-manager side, as desktop session managers are.
#include "session_manager.h"

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

// clang-format off: the ICE header must come before the SM one.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
// clang-format on

// libICE's own switch, used by desktop session managers to keep off TCP: the tests listen on the
// local socket alone.
extern "C" int _IceTransNoListen(const char* protocol);

namespace {

// Serves both as SmsInitialize's host check and as each listening socket's, so a client needs no
// authentication cookie to connect.
Bool anyHost(char* /*hostname*/) {
  return True;
}

// libICE's defaults end the process on a connection's error; a test wants to see it instead.
void ignoreIoError(IceConn /*conn*/) {}
void ignoreIceError(IceConn, Bool, int, unsigned long, int, int, IcePointer) {}
void ignoreSmsError(SmsConn, Bool, int, unsigned long, int, int, SmPointer) {}

}  // namespace

// step() is the only place where input is read: it accepts connections and runs
// IceProcessMessages, which calls the static callbacks below. They record what the client did in
// clients, where runUntil's condition can look.
struct SessionManager::Impl {
  struct Connection {
    Impl* manager = nullptr;
    // Stays valid for the manager's life, as clients only grows: a closed connection keeps its
    // entry.
    std::size_t client = 0;  // index into clients
    IceConn ice = nullptr;   // null once closed
    SmsConn sms = nullptr;
  };

  std::string error;
  std::string address;
  int listenCount = 0;
  IceListenObj* listenObjs = nullptr;
  std::vector<Client> clients;
  std::vector<std::unique_ptr<Connection>> connections;
  // Set only around IceProcessMessages in step(): newClient is handed the manager rather than the
  // ICE connection's record, and finds the record here.
  Connection* accepting = nullptr;  // the connection whose SM protocol is being set up

  static Connection* of(SmPointer p) { return static_cast<Connection*>(p); }

  // Called by libSM from within IceProcessMessages when a client starts the SM protocol. Returning
  // 0 refuses the client.
  static Status newClient(SmsConn sms, SmPointer data, unsigned long* mask, SmsCallbacks* cb,
                          char** /*failure*/) {
    Impl* self = static_cast<Impl*>(data);
    Connection* c = self->accepting;
    if (c == nullptr) return 0;
    c->sms = sms;
    std::memset(cb, 0, sizeof *cb);
    cb->register_client.callback = &registerClient;
    cb->interact_request.callback = [](SmsConn, SmPointer p, int) {
      ++of(p)->manager->clients[of(p)->client].interactRequests;
    };
    cb->interact_done.callback = [](SmsConn, SmPointer, Bool) {};
    cb->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
    // Phase 2 is granted at once, without waiting for other clients to finish their first phase.
    cb->save_yourself_phase2_request.callback = [](SmsConn s, SmPointer) { SmsSaveYourselfPhase2(s); };
    cb->save_yourself_done.callback = [](SmsConn, SmPointer p, Bool success) {
      Client& client = of(p)->manager->clients[of(p)->client];
      client.saveDone = true;
      client.saveSucceeded = success != 0;
    };
    // Runs inside IceProcessMessages, so step() must look at ice again when that call returns.
    cb->close_connection.callback = [](SmsConn, SmPointer p, int count, char** reasons) {
      SmFreeReasons(count, reasons);
      of(p)->manager->close(*of(p));
    };
    cb->set_properties.callback = &setProperties;
    // The array and its strings belong to the callback, which frees them; the deletion itself is
    // not recorded.
    cb->delete_properties.callback = [](SmsConn, SmPointer, int count, char** names) {
      for (int i = 0; i < count; ++i) std::free(names[i]);
      std::free(names);
    };
    cb->get_properties.callback = [](SmsConn s, SmPointer) { SmsReturnProperties(s, 0, nullptr); };
    // Each callback has its own data pointer, and of() casts it back to a Connection, so a
    // callback added above needs its pointer set here and its bit in the mask.
    cb->register_client.manager_data = cb->interact_request.manager_data = cb->interact_done.manager_data =
        cb->save_yourself_request.manager_data = cb->save_yourself_phase2_request.manager_data =
            cb->save_yourself_done.manager_data = cb->close_connection.manager_data =
                cb->set_properties.manager_data = cb->delete_properties.manager_data =
                    cb->get_properties.manager_data = c;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    return 1;
  }

  // A previous ID is freed unread: a client that asks to resume a session still gets a new ID.
  // Without an ID the client stays unregistered, and saveYourselfForLogout passes it over.
  static Status registerClient(SmsConn sms, SmPointer p, char* previousId) {
    std::free(previousId);
    char* id = SmsGenerateClientID(sms);
    if (id == nullptr) return 0;
    SmsRegisterClientReply(sms, id);
    std::free(id);
    of(p)->manager->clients[of(p)->client].registered = true;
    return 1;
  }

  // Owns props: each property is freed in the loop and the array after it. Properties other than
  // the two read here are dropped.
  static void setProperties(SmsConn, SmPointer p, int count, SmProp** props) {
    Client& client = of(p)->manager->clients[of(p)->client];
    for (int i = 0; i < count; ++i) {
      const SmProp* prop = props[i];
      // The hint is a single byte, so a value of 3 is stored as 3 and compares equal to
      // kRestartNever. An empty value is skipped before its byte is read.
      if (std::strcmp(prop->name, SmRestartStyleHint) == 0 && prop->num_vals == 1 &&
          prop->vals[0].length >= 1)
        client.restartStyleHint = *static_cast<const unsigned char*>(prop->vals[0].value);
      if (std::strcmp(prop->name, SmRestartCommand) == 0) {
        // A property set again replaces the old command instead of adding to it. Each argument is
        // copied by its length, as the values need not end in a null byte.
        client.restartCommand.clear();
        for (int v = 0; v < prop->num_vals; ++v)
          client.restartCommand.emplace_back(static_cast<const char*>(prop->vals[v].value),
                                             static_cast<std::size_t>(prop->vals[v].length));
      }
      SmFreeProperty(props[i]);
    }
    std::free(props);
  }

  // Leaves the Connection and its Client in place, so tests can still read the results. The SM
  // side is cleaned up first because it still uses the ICE connection.
  void close(Connection& c) {
    clients[c.client].closed = true;
    if (c.sms != nullptr) SmsCleanUp(c.sms);
    c.sms = nullptr;
    if (c.ice != nullptr) {
      // Without this, IceCloseConnection could start negotiating the shutdown with the client
      // instead of closing at once.
      IceSetShutdownNegotiation(c.ice, False);
      IceCloseConnection(c.ice);
    }
    c.ice = nullptr;
  }

  void accept(IceListenObj listen) {
    IceAcceptStatus status;
    IceConn ice = IceAcceptConnection(listen, &status);
    if (ice == nullptr) return;
    auto c = std::make_unique<Connection>();
    c->manager = this;
    // Taken before emplace_back, so it is the index of the entry added below: the first client
    // gets 0.
    c->client = clients.size();
    c->ice = ice;
    clients.emplace_back();
    connections.push_back(std::move(c));
  }

  // One round: waits up to timeoutMs for input, then handles what came.
  void step(int timeoutMs) {
    std::vector<pollfd> fds;
    for (int i = 0; i < listenCount; ++i)
      fds.push_back({IceGetListenConnectionNumber(listenObjs[i]), POLLIN, 0});
    std::vector<Connection*> open;
    for (auto& c : connections)
      if (c->ice != nullptr) {
        fds.push_back({IceConnectionNumber(c->ice), POLLIN, 0});
        open.push_back(c.get());
      }
    // A timeout or an interrupted poll just ends the round; runUntil starts another.
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    for (int i = 0; i < listenCount; ++i)
      if (fds[static_cast<std::size_t>(i)].revents != 0) accept(listenObjs[i]);
    // open[k] matches fds[listenCount + k]: with one listening socket, open[0] is fds[1].
    // Connections accepted just above are not in open and wait for the next round.
    for (std::size_t k = 0; k < open.size(); ++k) {
      if (fds[static_cast<std::size_t>(listenCount) + k].revents == 0) continue;
      Connection* c = open[k];
      accepting = c;
      const IceProcessMessagesStatus st = IceProcessMessages(c->ice, nullptr, nullptr);
      accepting = nullptr;
      if (c->ice == nullptr) continue;  // closed by the client's CloseConnection
      if (st == IceProcessMessagesIOError || IceConnectionStatus(c->ice) == IceConnectRejected) close(*c);
    }
  }
};

SessionManager::SessionManager() : impl_(std::make_unique<Impl>()) {
  IceSetIOErrorHandler(&ignoreIoError);
  IceSetErrorHandler(&ignoreIceError);
  SmsSetErrorHandler(&ignoreSmsError);
  char why[256] = "";
  // The Impl pointer comes back as newClient's data; it stays good because impl_ holds the Impl on
  // the heap.
  if (SmsInitialize("UmbrixWinTests", "1", &Impl::newClient, impl_.get(), &anyHost, sizeof why, why) == 0) {
    impl_->error = std::string("SmsInitialize: ") + why;
    return;
  }
  // Has to come before IceListenForConnections, which opens the sockets.
  _IceTransNoListen("tcp");
  if (IceListenForConnections(&impl_->listenCount, &impl_->listenObjs, sizeof why, why) == 0) {
    impl_->error = std::string("IceListenForConnections: ") + why;
    return;
  }
  for (int i = 0; i < impl_->listenCount; ++i) IceSetHostBasedAuthProc(impl_->listenObjs[i], &anyHost);
  char* ids = IceComposeNetworkIdList(impl_->listenCount, impl_->listenObjs);
  impl_->address = ids != nullptr ? ids : "";
  std::free(ids);
}

SessionManager::~SessionManager() {
  for (auto& c : impl_->connections)
    if (c->ice != nullptr) impl_->close(*c);
  if (impl_->listenObjs != nullptr) IceFreeListenObjs(impl_->listenCount, impl_->listenObjs);
}

const std::string& SessionManager::error() const {
  return impl_->error;
}

const std::string& SessionManager::address() const {
  return impl_->address;
}

bool SessionManager::runUntil(const std::function<bool()>& cond, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the clock, so one that already holds succeeds even with 0
  // seconds. The 50 ms wait bounds how long an idle round delays the next test.
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    impl_->step(50);
  }
  return true;
}

const std::vector<SessionManager::Client>& SessionManager::clients() const {
  return impl_->clients;
}

// Only sends the request: the clients' answers are read by a later runUntil, which sets saveDone
// and saveSucceeded.
void SessionManager::saveYourselfForLogout() {
  for (auto& c : impl_->connections)
    if (c->sms != nullptr && impl_->clients[c->client].registered)
      SmsSaveYourself(c->sms, SmSaveBoth, True, SmInteractStyleAny, False);
}

// Reaches clients that have not registered too. Their closing shows in clients() once runUntil has
// handled it.
void SessionManager::die() {
  for (auto& c : impl_->connections)
    if (c->sms != nullptr) SmsDie(c->sms);
}
