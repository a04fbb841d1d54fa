// The clock's one window: a captionless popup with a sizing frame showing the shaded world
// map and, beneath it, the time band. Left button: popup menu (About, Show/Hide Time, Save,
// Exit; also F10, Shift+F10 and the Menu key); right button: drag the window.
#pragma once

#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "clockface/crispmap.h"
#include "clockface/placeslayer.h"
#include "clockface/skylayer.h"
#include "daynight/daynight.h"
#include "framework/framework.h"
#include "shell/extras.h"

// Command numbers of the popup menu.
inline constexpr std::uint16_t CM_ABOUT = 101;
inline constexpr std::uint16_t CM_SHOWTIME = 111;
inline constexpr std::uint16_t CM_SAVE = 121;
inline constexpr std::uint16_t CM_EXIT = 199;
// Commands of the extras menu that are not switches.
inline constexpr std::uint16_t CM_SETHOME = 231;
inline constexpr std::uint16_t CM_SETDX = 232;

class TUmbrixWindow : public platform::TWindow {
 public:
  // Reads the five settings and makes the two rasters; the window itself is made later by
  // the framework.
  // fromOptions: the extras switched on on the command line, on top of those saved.
  explicit TUmbrixWindow(const char* title, const Extras& fromOptions = {});
  ~TUmbrixWindow() override;

  // Stretches the map raster over the client area above the band (all of it when the band
  // is hidden), or the twilight picture in its place, and draws the layers that are on over it.
  virtual void DrawImage(platform::Surface& dc);
  // When the band is shown: writes the current time line into the band raster and stretches
  // it over the bottom of the client area.
  virtual void DrawText(platform::Surface& dc);

  const char* GetClassName() override;
  void GetWindowClass(platform::WindowClass& wc) override;
  void SetupWindow() override;
  void Paint(platform::Surface& dc) override;
  bool Dispatch(platform::Message& msg) override;

  // Message handlers; mouse positions arrive in client coordinates.
  void WMTimer(platform::Message& msg);
  void WMLButtonDown(platform::Message& msg);
  void WMRButtonDown(platform::Message& msg);
  void WMMouseMove(platform::Message& msg);
  void WMRButtonUp(platform::Message& msg);
  void WMKeyDown(platform::Message& msg);
  // The middle button (and Shift with the left one) opens the extras menu.
  void WMMButtonDown(platform::Message& msg);
  // The pointer has left the window: the hover tooltip goes.
  void WMMouseLeave(platform::Message& msg);
  // The screens changed: a window left on none is moved back onto one.
  void WMDisplayChange(platform::Message& msg);
  // Command handlers.
  void WMAbout(platform::Message& msg);
  void WMShowTime(platform::Message& msg);
  void WMSave(platform::Message& msg);
  void WMExit(platform::Message& msg);
  void WMSetHome(platform::Message& msg);
  void WMSetDx(platform::Message& msg);

  // Moves the window by (dx, dy) pixels; final marks the last move of a drag, which also
  // shows the window.
  void Move(std::int16_t dx, std::int16_t dy, std::int16_t final);

  const Extras& extras() const { return extras_; }
  // What the places layer shows, resolved from extras().
  const clockface::PlacesScene& placesScene() const { return places_; }
  // The hover tooltip's text while it is shown, else empty.
  const std::string& hoverTip() const { return hoverTip_; }
  // Timer ticks handled so far, modulo 2^16 as a signed 16-bit count.
  std::int16_t tickCount() const { return tickCount_; }

 private:
  friend struct TUmbrixWindowProbe;  // tests read and set the fields below

  // Renders the coastline bitmap into mapBitmap; returns 1.
  int makePixmaps();
  // Brings the shading of mapBitmap up to date for the clock's time (updimage).
  void updateShading();
  // Shows the popup menu (About, Show/Hide Time, Save, Exit) with its top left at screen.
  void trackMenu(platform::Point screen);
  // Shows the extras menu, one checkable item per extra, with its top left at screen.
  void trackExtrasMenu(platform::Point screen);
  // Switches the extra with menu command `command` on or off; false when there is none.
  bool toggleExtra(std::uint16_t command);
  // Makes the window show what extras_ asks for.
  void applyExtras();
  // Fills places_ from extras_; a text that does not resolve is left out, told once on
  // standard error.
  void resolvePlaces();
  // Resolves the places again and redraws the map with them.
  void placesChanged();
  // The map's rectangle in the client area, where the places layer and the hover go.
  platform::Rect mapRect() const;
  // Shows (or moves, or with the point off the map hides) the hover tooltip at client point p.
  void showHover(platform::Point p);

  // The sky's layers (twilight, Sun, Moon); see umbrixwindow.cpp.
  struct SkyNow {
    sky::Geo sun;          // sub-solar point, degrees
    sky::Geo moon;         // sub-lunar point, degrees; while the Moon's marker is on
    sky::MoonPhase phase;  // the Moon's, for its marker
  };
  SkyNow skyAt(std::int64_t utc) const;
  bool skyOn() const;
  bool drawTwilight(platform::Surface& dc, const QRect& area, const QRect& part);
  void drawMarkers(platform::Surface& dc, const QRect& area);
  bool redrawSkyChanges(platform::Surface& dc, const std::optional<SkyNow>& before);
  // The crisp map over the map area, in place of the classic one; see umbrixwindow.cpp.
  bool drawCrisp(platform::Surface& dc);
  clockface::CrispImage& crispImage();
  // The crisp map in the fine picture at the device pixel ratio; see umbrixwindow.cpp.
  bool drawFine(const QRect& area);
  void drawPlaces(QImage& target, const QRect& map);
  void checkZoneData();

  std::unique_ptr<platform::Raster> mapBitmap;               // 640 x 320, 1 bit per pixel: the shaded map
  std::unique_ptr<platform::Raster> textBitmap;              // 640 x bandHeight, colour: the time band
  std::int16_t dragging = 0;                                 // a right-button drag is in progress
  platform::Point dragAnchor = {0, 0};                       // last pointer position of the drag, screen
  platform::RasterOp ropCode = platform::RasterOp::SrcCopy;  // every copy to the screen
  std::int16_t showTime = 1;                                 // the time band is shown
  std::int16_t bandHeight = 0;                               // unscaled band height: menu-bar height + 5
  platform::Cursor waitCursor = platform::Cursor::Hourglass;
  Extras extras_;
  std::int16_t tickCount_ = 0;             // see tickCount(); wraps 32767 -> -32768
  clockface::PlacesScene places_;          // empty while no places extra is on
  std::set<std::string> toldUnresolved_;   // texts already reported as not resolving
  platform::Point extrasMenuAt_ = {0, 0};  // client point where the extras menu opened
  platform::Point hoverAt_ = {0, 0};       // last pointer position while hovering
  std::string hoverTip_;                   // see hoverTip()
  std::int64_t minuteDrawn_ = -1;          // minute (now / 60) the city clocks show
  std::int64_t zonesCheckedMinute_ = -1;   // minute (now / 60) of the last checkZoneData

  // The sky's layers.
  bool mapShaded_ = false;               // a map update has run
  std::optional<SkyNow> skyNow_;         // at the last map update while a sky layer was on
  clockface::TwilightPicture twilight_;  // of the map area, for skyNow_->sun once drawn
  long twilightPixels_ = 0;              // pixels the picture's last update wrote
  bool twilightBehind_ = false;          // a map update out of sight left the picture as it was

  // The crisp map: made when first drawn, and again when twilight is switched.
  std::optional<clockface::CrispImage> crisp_;
  bool crispTwilight_ = false;  // crisp_ draws the twilight classes
};

namespace shelltesthooks {
// Sets the clock record's time; updTime (the system clock) unless a test replaces it.
extern void (*readClock)(clockstate* s);
}  // namespace shelltesthooks
