// A small application/window framework and the window-system operations the program needs,
// over Qt Widgets. Nothing outside framework/ and shell/ includes a Qt widget header: Qt events are turned
// into Message records here and dispatched through each window's response table.
//
// A window is a frameless Qt top-level widget; this layer draws its frame (a sizing frame of
// FrameWidth pixels whose outer line is the DialogFrameWidth line) and resizes it when the frame
// is dragged, through the window system's own interactive resize where it has one (X11 with a
// window manager, Wayland) and by following the pointer otherwise. Presses on the frame are not
// client messages. Mouse positions are client coordinates, negative over the frame and beyond
// while the mouse is captured.
//
// Wayland: a client cannot place its own window. There a right-button press in the client area
// starts the compositor's interactive move instead of arriving as WM_RBUTTONDOWN (so a drag
// handler written for placing the window itself never sees it), and moves asked of
// EndDeferWindowPos are ignored by the compositor. Nor does the compositor say where a window
// is: there a window's place (Attr.X, Attr.Y, GetWindowRect) is the last one asked for.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/dialogtemplate.h"
#include "surface/metrics.h"
#include "surface/surface.h"
#include "userfiles/ini.h"
#include "userfiles/userfile.h"

namespace platform {

class TWindow;
class TApplication;

// ---- Messages -------------------------------------------------------------------------------

// Message numbers (our own numbering; only the names matter to the program).
enum MessageId : std::uint32_t {
  WM_NULL = 0,
  WM_MOVE,         // the window moved; lParam = client origin (unused by the program)
  WM_SIZE,         // wParam = SIZE_RESTORED / SIZE_MINIMIZED / SIZE_MAXIMIZED (full screen too)
  WM_CLOSE,        // a close request from the system
  WM_TIMER,        // wParam = timer id
  WM_MOUSEMOVE,    // lParam = client position (x low, y high, signed 16-bit)
  WM_LBUTTONDOWN,  // wParam = modifier keys held (MK_*)
  WM_RBUTTONDOWN,
  WM_RBUTTONUP,
  WM_COMMAND,        // wParam = command number
  WM_KEYDOWN,        // wParam = virtual-key code (VK_*), lParam = modifier keys held (MK_*)
  WM_MBUTTONDOWN,    // the middle button; lParam = client position
  WM_MOUSELEAVE,     // the pointer has left the window
  WM_DISPLAYCHANGE,  // a screen was removed or its geometry changed (not on Wayland); comes once Qt is done
};

// Virtual-key codes of WM_KEYDOWN: letters and digits are their upper-case ASCII codes; keys
// without a code here arrive as no message.
inline constexpr std::uint16_t VK_RETURN = 0x0D;
inline constexpr std::uint16_t VK_ESCAPE = 0x1B;
inline constexpr std::uint16_t VK_APPS = 0x5D;  // the Menu key
inline constexpr std::uint16_t VK_F1 = 0x70;    // VK_F1 + n - 1 is Fn, up to F12
inline constexpr std::uint16_t VK_F10 = 0x79;

// Modifier keys held, in WM_KEYDOWN's lParam and WM_LBUTTONDOWN's wParam.
inline constexpr std::int32_t MK_SHIFT = 0x0001;
inline constexpr std::int32_t MK_CONTROL = 0x0002;
inline constexpr std::int32_t MK_ALT = 0x0004;

inline constexpr std::uint16_t SIZE_RESTORED = 0;
inline constexpr std::uint16_t SIZE_MINIMIZED = 1;
inline constexpr std::uint16_t SIZE_MAXIMIZED = 2;

struct Point {
  std::int16_t x;
  std::int16_t y;
};

struct Rect {
  int left, top, right, bottom;  // right and bottom exclusive
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

inline constexpr std::int32_t makeLParam(std::int16_t lo, std::int16_t hi) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(lo)) |
                                   (static_cast<std::uint32_t>(static_cast<std::uint16_t>(hi)) << 16));
}

// One message as a handler receives it.
struct Message {
  std::uint32_t message = WM_NULL;
  std::uint16_t wParam = 0;
  std::int32_t lParam = 0;
  std::int32_t result = 0;

  // Mouse messages: the client position.
  Point point() const {
    return {static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
  }
};

// ---- Response tables ------------------------------------------------------------------------

// One row of a window's response table: a message number (kind Message) or a command number
// (kind Command, arriving as WM_COMMAND) and the member function that handles it.
template <class W>
struct Response {
  enum Kind { Message, Command };
  Kind kind;
  std::uint32_t id;
  void (W::*handler)(platform::Message&);
};

// Calls the handler of msg in table; returns false when the table has none.
template <class W>
bool dispatchFrom(std::span<const Response<W>> table, W* window, Message& msg) {
  for (const auto& row : table) {
    const bool hit = row.kind == Response<W>::Command ? (msg.message == WM_COMMAND && msg.wParam == row.id)
                                                      : msg.message == row.id;
    if (hit) {
      (window->*row.handler)(msg);
      return true;
    }
  }
  return false;
}

// ---- Window styles, classes, cursors ------------------------------------------------------

inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;

enum class Cursor { None, Arrow, Hourglass };

// A window class: every window of a class is redrawn whole when its size changes.
struct WindowClass {
  Cursor cursor = Cursor::Arrow;
  Colour background = 0xFFFFFF;    // the system window colour
  const char* iconName = nullptr;  // null: no class icon
};

// Start-up show commands (TApplication's showCommand, TWindow::Show).
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

// Creation attributes; X, Y, W, H are the outer rectangle in screen pixels.
struct WindowAttr {
  std::uint32_t Style = 0;
  int X = 0, Y = 0, W = 0, H = 0;
};

// ---- Windows --------------------------------------------------------------------------------

class WindowImpl;  // the Qt side, private to framework/

class TWindow {
 public:
  // A top-level window (the program's windows have no parent).
  explicit TWindow(const char* title);
  virtual ~TWindow();
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  WindowAttr Attr;

  // Class hooks: the class named by GetClassName is registered once, from GetWindowClass.
  virtual const char* GetClassName();
  virtual void GetWindowClass(WindowClass& wc);
  // Runs while the window is being created, before it is shown.
  virtual void SetupWindow();
  // Paints the client area; dc draws into the window.
  virtual void Paint(Surface& dc);
  // Dispatches msg through the window's response table; the default handles size/move
  // geometry tracking and close requests (painting is no message: the framework calls Paint).
  // Returns true when handled.
  virtual bool Dispatch(Message& msg);
  // The main window agrees to close unless this says otherwise.
  virtual bool CanClose();
  // Close on request: if CanClose, destroy the window (the main window ends the message loop
  // with status 0) and delete this object: at once when no message is being handled, else
  // when the outermost handler returns, so a handler may call it and simply return.
  void CloseWindow();
  // Creates the window (what TApplication::Run does for the main window): registers the class
  // named by GetClassName from GetWindowClass unless a class of that name exists already,
  // makes the window at Attr (outer rectangle, screen) hidden, and runs SetupWindow. Then call
  // Show. True when the window exists afterwards.
  bool Create();

  bool exists() const;  // the window has been created and not yet destroyed
  const std::string& title() const { return title_; }
  TApplication* application() const { return application_; }

  // Window-system operations on this window.
  Rect GetWindowRect() const;  // outer rectangle, screen (on Wayland: at the place asked for)
  Rect GetClientRect() const;  // (0, 0, client width, client height)
  Point ClientToScreen(Point p) const;
  // Starts (or restarts) timer id: WM_TIMER with wParam = id every milliseconds ms while the
  // message loop runs; ticks missed while busy are not queued up. False when refused.
  bool SetTimer(int id, int milliseconds);
  void KillTimer(int id);
  // While captured, every mouse message comes to this window, over its frame and beyond too.
  void SetCapture();
  void ReleaseCapture();
  // The cursor shown over this window's client area (and kept for later windows of its class).
  void SetClassCursor(Cursor c);
  // What assistive technology (a screen reader) is told of the window: its name, and a
  // description that may change while it runs (each change is announced).
  void SetAccessibleName(std::string_view name);
  void SetAccessibleDescription(std::string_view description);
  // The window's client surface outside painting; drawing shows when the surface is released.
  std::unique_ptr<Surface> GetDC();
  void ReleaseDC(std::unique_ptr<Surface> dc);
  // Queues msg; it is dispatched later from the message loop (dropped if the window is gone).
  void PostMessage(Message msg);
  // SW_HIDE hides; any other value shows the window as it is.
  void Show(int showCommand);
  // True while the window is shown but none of it can be seen: minimised, or unmapped by the
  // window system (on another desktop, not yet mapped). Drawing into the client surface then
  // shows nothing; after a true answer the window gets a whole Paint when it is seen again, so
  // that a caller may leave its drawing until then.
  bool OutOfSight();
  // Keeps the window above other windows (where the window system allows it), or not.
  void SetAlwaysOnTop(bool onTop);
  // Shows text (lines separated by '\n') as a tooltip beside the client point p, moving it there
  // when one is shown; an empty text hides it.
  void ShowToolTip(Point p, std::string_view text);

  // Device pixels per client pixel on the window's screen: 1, 2 at 200 %, may be fractional.
  double DevicePixelRatio() const;
  // The fine picture: an image shown over the client area with its top left at client point
  // at, over what the client surface holds, at the image's own device pixel ratio (one image
  // pixel per device pixel when that is DevicePixelRatio()), for what is finer than a client
  // pixel. Null when there is none. The framework clears it when the client area's size or the
  // device pixel ratio changes, before the Paint that follows, so that nothing stale shows.
  QImage* FinePicture();
  // Replaces the fine picture (a null image clears it) and shows the change.
  void SetFinePicture(QImage picture, Point at);
  // Shows part (client pixels) of the fine picture again after drawing into FinePicture().
  void ShowFinePart(Rect part);

  WindowImpl* impl() const { return impl_.get(); }

 private:
  friend class TApplication;
  friend class WindowImpl;
  void create();
  std::string title_;
  TApplication* application_ = nullptr;
  std::unique_ptr<WindowImpl> impl_;
};

// Makes c the current cursor and returns the one that was current (Arrow at start). Any cursor
// but Arrow overrides every window's class cursor until Arrow is set again; None hides it.
Cursor SetCursor(Cursor c);

// ---- Popup menus ----------------------------------------------------------------------------

class PopupMenu {
 public:
  // mnemonic: a letter of text, underlined in the menu, whose key chooses the item while the
  // menu is open (its first occurrence; no letter when 0 or not in text).
  void AppendItem(std::uint16_t command, std::string text, char mnemonic = 0);
  // An item shown with a check box, ticked when checked.
  void AppendCheckItem(std::uint16_t command, std::string text, bool checked);
  // Shows the menu with its top left at screen point p, chosen with the left button or the
  // keyboard (arrows and Enter, or an item's mnemonic; Escape dismisses it), in a nested loop:
  // timers keep ticking. The chosen item is dispatched to owner as WM_COMMAND before Track
  // returns, after the menu has closed; nothing is sent when the menu is dismissed.
  void Track(Point p, TWindow* owner);

  struct Item {
    std::uint16_t command;
    std::string text;
    char mnemonic = 0;
    bool checkable = false;
    bool checked = false;
  };
  const std::vector<Item>& items() const { return items_; }

 private:
  std::vector<Item> items_;
};

// ---- Deferred positioning -------------------------------------------------------------------

inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_DRAWFRAME = 0x0020;
inline constexpr std::uint32_t SWP_SHOWWINDOW = 0x0040;

class DeferBatch;
// Null when the batch cannot be begun.
DeferBatch* BeginDeferWindowPos(int count);
// Adds a move of w to the top of the Z order at (x, y) (size (cx, cy) unless SWP_NOSIZE).
// Null when it fails; the batch is then abandoned and freed.
DeferBatch* DeferWindowPos(DeferBatch* batch, TWindow* w, int x, int y, int cx, int cy, std::uint32_t flags);
// Carries out the batch and frees it.
bool EndDeferWindowPos(DeferBatch* batch);

// ---- Message boxes --------------------------------------------------------------------------

inline constexpr std::uint32_t MB_OK = 0x0000;
inline constexpr std::uint32_t MB_RETRYCANCEL = 0x0005;
inline constexpr std::uint32_t MB_ICONSTOP = 0x0010;
inline constexpr std::uint32_t MB_ICONEXCLAMATION = 0x0030;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDRETRY = 4;

// Modal message box (nested loop; timers keep ticking); returns the button pressed.
int MessageBox(TWindow* owner, std::string_view text, std::string_view title, std::uint32_t flags);

// ---- System metrics, memory, profile ----------------------------------------------------------

// GetSystemMetrics: surface/metrics.h.

// May do nothing.
void CompactMemory();

// An attached screen in virtual desktop coordinates: all of it, and the part windows may use
// (less panels and docks).
struct Screen {
  Rect bounds, available;
};
// The attached screens of the primary screen's desktop (the one windows open on), the primary one
// first. Empty when unknown.
std::vector<Screen> GetScreens();

// ---- The profile ---------------------------------------------------------------------------

// The user's profile, one INI file shared by every copy of the program, read and edited line by
// line through userfiles/. Its path: $XDG_CONFIG_HOME/UmbrixWin.ini, or, when that is unset,
// empty or relative (the XDG rules ignore a relative one), HOME/.config/UmbrixWin.ini with
// userfiles::homeFolder() ($HOME, else the password entry's). Empty when there is no home folder.
std::string ProfilePath();

// The profile as read and judged once, with userfiles::readTextFile (never blocks): the clock
// reads its settings from one of these at start, so that a profile it cannot use is told once.
class LoadedProfile : public userfiles::IniText {
 public:
  LoadedProfile();  // the file at ProfilePath()
  explicit LoadedProfile(std::string path);

  const std::string& path() const { return path_; }
  // Why the file is not used, for a message: "no home folder" or a reason of userfiles ("not a
  // regular file", "larger than 1 MiB", "permission denied", ...); every key then reads as absent.
  // Empty when the file was read, or when there is none (no profile is no fault).
  const std::string& problem() const { return problem_; }

 private:
  LoadedProfile(std::string path, userfiles::TextFile file);
  std::string path_, problem_;
};

using ProfileEntry = userfiles::IniEntry;
using ProfileWriteResult = userfiles::EditResult;
// userfiles::editIniFile on ProfilePath(): all entries in one atomic replacement of the file under
// the lock file beside it, given up after 2 s; ok, or why nothing was written.
ProfileWriteResult WriteProfileStrings(std::span<const ProfileEntry> entries);

// ---- Dialogs and the application ------------------------------------------------------------

// A modal dialog built from the template registered under templateName.
class TDialog {
 public:
  TDialog(TWindow* parent, const char* templateName);
  virtual ~TDialog();
  // Runs the dialog modally; returns the id of the command that closed it (IDOK / IDCANCEL),
  // or -1 when it could not be created (reported in a message box).
  int Execute();

 private:
  TWindow* parent_;
  std::string templateName_;
};

// Templates and icons are registered by the resources library at start-up.
void RegisterDialogTemplate(const DialogTemplate& t);
void RegisterIcon(const IconResource& icon);
// Gives control controlId of the template named templateName a tooltip (plain text, lines
// separated by '\n'), shown when the pointer rests on it; an empty text removes it.
void RegisterControlToolTip(std::string_view templateName, int controlId, std::string_view text);

class TApplication {
 public:
  // Uses the running QApplication, or makes one from argc/argv (which must outlive this
  // object). Making one when the window system cannot be started ends the process: with
  // Qt's abort, or with one line and status 1 after ReportDisplayFailures.
  TApplication(const char* name, int argc, char** argv, int showCommand);
  virtual ~TApplication();

  // Creates the main window object and stores it in MainWindow.
  virtual void InitMainWindow() = 0;
  // Creates and shows the main window and runs the message loop until it is destroyed;
  // returns Status (0 after a normal close, negative when the main window could not be made).
  int Run();
  // Runs d modally and disposes of it; returns its result.
  int ExecDialog(TDialog* d);

  TWindow* MainWindow = nullptr;
  int Status = 0;

 private:
  friend void mainWindowDestroyed(TApplication* app);
  std::string name_;
  int showCommand_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// From this call on, a window system that cannot be started (no such platform plugin, no
// display, a server that refuses the connection, a plugin without a screen) or a display
// connection lost while running ends the process at once with exit status 1 and one line
// "<program>: <what failed>; <what to do>" on the standard error stream, instead of Qt's abort
// and its several lines. While a
// TApplication makes its QApplication, everything else written to the standard error stream
// is held back and written once the application exists. Call before making the TApplication.
void ReportDisplayFailures(std::string_view program);

// ---- Test hooks -----------------------------------------------------------------------------

// Lets tests provoke the failures the program must handle and answer modal questions without a
// user. All default to "behave normally".
namespace testhooks {
extern int timerRefusals;    // SetTimer fails this many more times
extern bool failBeginDefer;  // BeginDeferWindowPos returns null
extern bool failDeferPos;    // DeferWindowPos returns null
// When set, MessageBox calls this instead of showing a box and returns its answer.
extern int (*messageBoxAnswer)(std::string_view text, std::string_view title, std::uint32_t flags);
// When set, PopupMenu::Track calls this instead of showing the menu; it returns the command to
// send (0: none).
extern std::uint16_t (*menuChoice)(const PopupMenu& menu, Point screen);
}  // namespace testhooks

}  // namespace platform
