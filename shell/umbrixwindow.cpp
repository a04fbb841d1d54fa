// The clock window: construction, set-up, painting and the message handlers; see umbrixwindow.h.
#include "shell/umbrixwindow.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "bitmaps/bitmaps.h"
#include "cli/commandline.h"
#include "clockface/clockface.h"
#include "places/place.h"
#include "shell/firstpaint.h"
#include "shell/settings.h"

namespace shelltesthooks {
void (*readClock)(clockstate* s) = &updTime;
}  // namespace shelltesthooks

namespace {

QRect toQRect(const platform::Rect& r) {
  return QRect(r.left, r.top, r.width(), r.height());
}

using Row = platform::Response<TUmbrixWindow>;

// Message and command numbers and their handlers.
constexpr std::array<Row, 15> kResponseTable = {{
    {Row::Message, platform::WM_TIMER, &TUmbrixWindow::WMTimer},
    {Row::Message, platform::WM_LBUTTONDOWN, &TUmbrixWindow::WMLButtonDown},
    {Row::Message, platform::WM_RBUTTONDOWN, &TUmbrixWindow::WMRButtonDown},
    {Row::Message, platform::WM_MOUSEMOVE, &TUmbrixWindow::WMMouseMove},
    {Row::Message, platform::WM_RBUTTONUP, &TUmbrixWindow::WMRButtonUp},
    {Row::Message, platform::WM_KEYDOWN, &TUmbrixWindow::WMKeyDown},
    {Row::Message, platform::WM_MBUTTONDOWN, &TUmbrixWindow::WMMButtonDown},
    {Row::Command, CM_SHOWTIME, &TUmbrixWindow::WMShowTime},
    {Row::Command, CM_ABOUT, &TUmbrixWindow::WMAbout},
    {Row::Command, CM_SAVE, &TUmbrixWindow::WMSave},
    {Row::Command, CM_EXIT, &TUmbrixWindow::WMExit},
    {Row::Message, platform::WM_MOUSELEAVE, &TUmbrixWindow::WMMouseLeave},
    {Row::Command, CM_SETHOME, &TUmbrixWindow::WMSetHome},
    {Row::Command, CM_SETDX, &TUmbrixWindow::WMSetDx},
    {Row::Message, platform::WM_DISPLAYCHANGE, &TUmbrixWindow::WMDisplayChange},
}};

constexpr const char* kAppTitle = "UmbrixWin";  // class name and message-box title

constexpr int kTimerId = 1;
constexpr int kTimerPeriodMs = 100;
constexpr int kTicksPerMapUpdate = 100;  // about 10 s at the nominal period
constexpr int kHoverTimerId = 2;         // one shot: the pointer has rested long enough
constexpr int kHoverDelayMs = 500;

// Pixels beyond the frame a saved window must keep in each direction to be seen and grabbed.
constexpr int kGrabMargin = 8;

// Frame pixels on each side: the sizing frame and the dialog frame share one line.
int frameX() {
  return platform::GetSystemMetrics(platform::Metric::FrameWidth) +
         platform::GetSystemMetrics(platform::Metric::DialogFrameWidth) - 1;
}
int frameY() {
  return platform::GetSystemMetrics(platform::Metric::FrameHeight) +
         platform::GetSystemMetrics(platform::Metric::DialogFrameHeight) - 1;
}

// The default outer rectangle: at (100, 100), the map and a band of bandHeight rows unscaled.
WindowPlace defaultPlace(int bandHeight) {
  return {100, 100, 2 * frameX() + kMapWidth, 2 * frameY() + bandHeight + kMapHeight};
}

// Where the window at saved opens on the screens attached now (see reachablePlace).
WindowPlace placeOnScreens(WindowPlace saved, int bandHeight) {
  return reachablePlace(saved, defaultPlace(bandHeight), platform::GetScreens(), 2 * frameX() + kGrabMargin,
                        2 * frameY() + kGrabMargin);
}

}  // namespace

TUmbrixWindow::TUmbrixWindow(const char* title, const Extras& fromOptions) : platform::TWindow(title) {
  bandHeight = static_cast<std::int16_t>(clockface::unscaledBandHeight());
  dragging = 0;
  Attr.Style = platform::WS_POPUP | platform::WS_DLGFRAME | platform::WS_THICKFRAME;

  const WindowPlace defaults = defaultPlace(bandHeight);
  // Read and judged once: a profile that cannot be used is told once, and every key is absent.
  const platform::LoadedProfile profile;
  reportUnusableProfile(profile);
  const auto s16 = [](int v) { return static_cast<std::int16_t>(v); };
  const ClockSettings saved =
      readSettings(profile, {s16(defaults.x), s16(defaults.y), s16(defaults.w), s16(defaults.h), 1});
  showTime = saved.showTime;
  extras_ = readExtras(profile, {});
  extras_ = mergeExtras(extras_, fromOptions);
  resolvePlaces();

  // A saved place that would hide the window is read as absent, a size beyond the screen is cut.
  const WindowPlace place = placeOnScreens({saved.x, saved.y, saved.w, saved.h}, bandHeight);
  Attr.X = place.x;
  Attr.Y = place.y;
  Attr.W = place.w;
  Attr.H = place.h;

  platform::CompactMemory();
  mapBitmap = platform::Raster::createMono(kMapWidth, kMapHeight);
  textBitmap = platform::Raster::createColour(kMapWidth, bandHeight);

  // On a two-colour display every copy is inverted.
  ropCode = platform::displayColours() >= 3 ? platform::RasterOp::SrcCopy : platform::RasterOp::NotSrcCopy;
  waitCursor = platform::Cursor::Hourglass;
}

TUmbrixWindow::~TUmbrixWindow() {
  mapBitmap.reset();
  textBitmap.reset();
  KillTimer(kTimerId);
}

const char* TUmbrixWindow::GetClassName() {
  return kAppTitle;
}

void TUmbrixWindow::GetWindowClass(platform::WindowClass& wc) {
  platform::TWindow::GetWindowClass(wc);
  wc.iconName = nullptr;  // minimised, the window shows its own miniature
}

void TUmbrixWindow::SetupWindow() {
  platform::TWindow::SetupWindow();

  SetClassCursor(waitCursor);
  const platform::Cursor before = platform::SetCursor(waitCursor);
  makePixmaps();
  makeClockContexts();
  SetClassCursor(before);
  platform::SetCursor(before);
  SetAccessibleName(kAppTitle);
  applyExtras();

  while (!SetTimer(kTimerId, kTimerPeriodMs)) {
    const int answer = platform::MessageBox(this, "FAILURE:  No timers available", kAppTitle,
                                            platform::MB_ICONEXCLAMATION | platform::MB_RETRYCANCEL);
    if (answer == platform::IDCANCEL) std::abort();  // no clean-up, nothing saved
  }
}

int TUmbrixWindow::makePixmaps() {
  std::unique_ptr<platform::Surface> screen = GetDC();
  std::unique_ptr<platform::Surface> mem = platform::Surface::createCompatible();
  ReleaseDC(std::move(screen));
  mem->attach(mapBitmap.get());
  renderCoastline(*mem);
  mem->attach(nullptr);
  return 1;
}

void TUmbrixWindow::Paint(platform::Surface& dc) {
  DrawText(dc);
  DrawImage(dc);
  noteFirstPaint();
}

void TUmbrixWindow::DrawImage(platform::Surface& dc) {
  if (!mapBitmap) return;
  const platform::Rect client = GetClientRect();
  const QRect area = toQRect(mapRect());
  if (drawFine(area)) return;
  if (FinePicture() != nullptr) SetFinePicture({}, {0, 0});  // the client surface shows the map again
  // The layers in their order: the map (classic, or twilight in its place), the Sun's and the
  // Moon's markers, then the places.
  if (!drawCrisp(dc) && !drawTwilight(dc, area, area))
    clockface::drawImage(dc, client.width(), client.height(), *mapBitmap, showTime != 0, bandHeight, ropCode);
  drawMarkers(dc, area);
  if (dc.target() != nullptr) drawPlaces(*dc.target(), area);
}

// The places that are on over map (in target's own coordinates: logical ones for an image with a
// device pixel ratio, whose painter maps them to its pixels).
void TUmbrixWindow::drawPlaces(QImage& target, const QRect& map) {
  const bool placesShown = places_.home || places_.dx || !places_.cities.empty();
  if (!placesShown || Current == nullptr) return;
  const clockface::Look look =
      ropCode == platform::RasterOp::SrcCopy ? clockface::Look::Colour : clockface::Look::TwoColour;
  checkZoneData();
  clockface::drawPlaces(target, map, places_, QDateTime::fromSecsSinceEpoch(Current->now, Qt::UTC), look);
  minuteDrawn_ = Current->now / 60;
}

// Once a minute of the clock, before the city clocks or the hover text are made: zones read
// again after a tzdata upgrade, which would otherwise keep their old times until a restart.
void TUmbrixWindow::checkZoneData() {
  if (Current->now / 60 == zonesCheckedMinute_) return;
  zonesCheckedMinute_ = Current->now / 60;
  clockface::refreshZoneData(places_);
}

// With Crisp Map on and more than one device pixel to a client pixel: the map area drawn in the
// window's fine picture at device pixels, so that a HiDPI screen shows the coastline at its own
// resolution: the crisp map (with its own twilight), the markers at device scale (their logical
// size kept) and the places, all of it on every call, as drawCrisp. The picture is remade when
// the area's device size or the ratio differs. False, drawing nothing, otherwise or when the
// map cannot be had at that size: the client surface shows the map then.
bool TUmbrixWindow::drawFine(const QRect& area) {
  const double dpr = DevicePixelRatio();
  if (!extras_.crisp || Current == nullptr || dpr <= 1.0 || area.isEmpty()) return false;
  // Whole device pixels covering the area (a fractional ratio leaves no client pixel uncovered).
  const QSize device(static_cast<int>(std::ceil(area.width() * dpr - 1e-6)),
                     static_cast<int>(std::ceil(area.height() * dpr - 1e-6)));
  if (device.width() < 2 || device.height() < 2 || device.width() > clockface::kCrispMaxSide ||
      device.height() > clockface::kCrispMaxSide)
    return false;
  clockface::CrispImage& crisp = crispImage();
  QImage* fine = FinePicture();
  const platform::Point at = {static_cast<std::int16_t>(area.left()), static_cast<std::int16_t>(area.top())};
  if (fine == nullptr || fine->size() != device || fine->devicePixelRatio() != dpr) {
    QImage picture(device, QImage::Format_RGB32);
    if (picture.isNull()) return false;  // out of memory
    picture.setDevicePixelRatio(dpr);
    SetFinePicture(std::move(picture), at);
    fine = FinePicture();
  }
  if (fine == nullptr || !crisp.drawInto(*fine, ropCode, Current->now)) return false;
  if (skyNow_) {
    const QRect pixels(QPoint(0, 0), device);
    if (extras_.sun) clockface::drawSunMarker(*fine, pixels, skyNow_->sun, dpr);
    if (extras_.moon) clockface::drawMoonMarker(*fine, pixels, skyNow_->moon, skyNow_->phase, dpr);
  }
  drawPlaces(*fine, QRect(QPoint(0, 0), area.size()));
  ShowFinePart({area.left(), area.top(), area.right() + 1, area.bottom() + 1});
  return true;
}

platform::Rect TUmbrixWindow::mapRect() const {
  const platform::Rect client = GetClientRect();
  const QRect m = clockface::mapArea(client.width(), client.height(), showTime != 0, bandHeight);
  return {m.left(), m.top(), m.left() + m.width(), m.top() + m.height()};
}

// Where the Sun stands at utc (seconds since 1970), and the Moon when its marker is on (its
// ephemeris costs as much again as the Sun's).
TUmbrixWindow::SkyNow TUmbrixWindow::skyAt(std::int64_t utc) const {
  const auto t = static_cast<double>(utc);
  SkyNow now{sky::subSolarPoint(t), {}, {}};
  if (extras_.moon) {
    now.moon = sky::subLunarPoint(t);
    now.phase = sky::moonPhase(t);
  }
  return now;
}

bool TUmbrixWindow::skyOn() const {
  return extras_.twilight || extras_.sun || extras_.moon;
}

// Copies part (client pixels, within area) of the twilight picture, pixel for pixel: the picture
// is kept at the map area's size, so that its stipples sit on the screen's grid. The picture is
// made or remade, whole, when the area's size differs. False, drawing nothing, while twilight is
// off, before the first map update, or when the picture cannot be had (the classic map shows).
bool TUmbrixWindow::drawTwilight(platform::Surface& dc, const QRect& area, const QRect& part) {
  if (!extras_.twilight || !skyNow_ || area.isEmpty()) return false;
  if (!twilight_.raster() || twilight_.width() != area.width() || twilight_.height() != area.height()) {
    const clockface::Look look =
        ropCode == platform::RasterOp::NotSrcCopy ? clockface::Look::TwoColour : clockface::Look::Colour;
    if (!twilight_.resize(area.width(), area.height(), look)) return false;
    twilightPixels_ = twilight_.update(skyNow_->sun);
  } else if (twilightBehind_) {
    twilightPixels_ = twilight_.update(skyNow_->sun);
  }
  twilightBehind_ = false;
  auto mem = platform::Surface::createCompatible();
  mem->attach(twilight_.raster());
  dc.stretchCopy(part.x(), part.y(), part.width(), part.height(), *mem, part.x() - area.x(),
                 part.y() - area.y(), part.width(), part.height(), ropCode);
  mem->attach(nullptr);
  return true;
}

// The markers that are on, over what dc shows of area; drawn in the backing image itself, so
// the caller has copied at least their boxes (markerBounds) for the window to show them.
void TUmbrixWindow::drawMarkers(platform::Surface& dc, const QRect& area) {
  QImage* target = dc.target();
  if (!skyNow_ || target == nullptr) return;
  if (extras_.sun) clockface::drawSunMarker(*target, area, skyNow_->sun);
  if (extras_.moon) clockface::drawMoonMarker(*target, area, skyNow_->moon, skyNow_->phase);
}

// After a map update with twilight on and its picture at the area's size: brings the picture
// up to date and shows only what changed, the pixels whose class changed and the markers'
// old and new boxes. False when the whole map is to be drawn instead, as it is (from the updated
// picture) while places are shown: they lie over the twilight, and copying the changed pixels
// alone would wipe them there.
bool TUmbrixWindow::redrawSkyChanges(platform::Surface& dc, const std::optional<SkyNow>& before) {
  const QRect area = toQRect(mapRect());
  if (extras_.crisp || !extras_.twilight || !before || !skyNow_ || !twilight_.raster() ||
      twilight_.width() != area.width() || twilight_.height() != area.height())
    return false;
  twilightPixels_ = twilight_.update(skyNow_->sun);
  if (places_.home || places_.dx || !places_.cities.empty()) return false;
  QRect dirty = twilight_.changedRect().translated(area.topLeft());
  if (extras_.sun)
    dirty |= clockface::markerBounds(area, before->sun) | clockface::markerBounds(area, skyNow_->sun);
  if (extras_.moon)
    dirty |= clockface::markerBounds(area, before->moon) | clockface::markerBounds(area, skyNow_->moon);
  if (dirty.isEmpty()) return true;
  drawTwilight(dc, area, dirty);
  drawMarkers(dc, area);
  return true;
}

// The crisp map's drawer, made again when the twilight switch has changed since it was made.
clockface::CrispImage& TUmbrixWindow::crispImage() {
  if (!crisp_ || crispTwilight_ != extras_.twilight) {
    const clockface::Look look =
        ropCode == platform::RasterOp::NotSrcCopy ? clockface::Look::TwoColour : clockface::Look::Colour;
    crisp_.emplace(
        clockface::CrispOptions{.coast = true, .land = false, .twilight = extras_.twilight, .look = look});
    crispTwilight_ = extras_.twilight;
  }
  return *crisp_;
}

// With Crisp Map on: the map at the client area's size above the band, in the device pixels of
// dc's target, for the clock's instant; with twilight on too, the crisp map's own twilight
// classes in place of the twilight picture. The coastline is drawn again only when the size
// changes; the lit region on every call (the 10 s cadence, a resize, an expose). False,
// drawing nothing, while it is off or when the map cannot be had (the classic map shows).
bool TUmbrixWindow::drawCrisp(platform::Surface& dc) {
  if (!extras_.crisp || Current == nullptr) return false;
  const platform::Rect client = GetClientRect();
  return crispImage().draw(dc, client.width(), client.height(), showTime != 0, bandHeight, ropCode,
                           Current->now);
}

void TUmbrixWindow::DrawText(platform::Surface& dc) {
  if (!textBitmap) return;
  const platform::Rect client = GetClientRect();
  clockface::drawText(dc, client.width(), client.height(), *textBitmap, showTime != 0, bandHeight, ropCode,
                      Current);
}

bool TUmbrixWindow::Dispatch(platform::Message& msg) {
  if (platform::dispatchFrom<TUmbrixWindow>(kResponseTable, this, msg)) return true;
  if (msg.message == platform::WM_COMMAND && toggleExtra(msg.wParam)) return true;
  return platform::TWindow::Dispatch(msg);
}

void TUmbrixWindow::WMTimer(platform::Message& msg) {
  if (msg.wParam == kHoverTimerId) {
    KillTimer(kHoverTimerId);
    showHover(hoverAt_);
    return;
  }
  const std::int64_t before = Current->now;
  shelltesthooks::readClock(Current);
  // Minimised or on another desktop: nothing is drawn (at a large size with the extras that is
  // most of the clock's cost); the framework paints the window whole when it is seen again.
  const bool unseen = OutOfSight();
  if (Current->now != before) {
    if (!unseen) {
      std::unique_ptr<platform::Surface> dc = GetDC();
      DrawText(*dc);
      ReleaseDC(std::move(dc));
    }
    // A screen reader reads the band's line, whole, shown or hidden.
    SetAccessibleDescription(clockface::bandText(Current));
  }

  // 16-bit count: at the wrap from 32767 to -32768 one interval is 136 ticks.
  const std::int16_t n = tickCount_;
  tickCount_ = static_cast<std::int16_t>(n + 1);
  if (n % kTicksPerMapUpdate != 0) {
    // The city clocks turn on the minute, between the map's own updates.
    if (!unseen && !places_.cities.empty() && Current->now / 60 != minuteDrawn_) {
      std::unique_ptr<platform::Surface> dc = GetDC();
      DrawImage(*dc);
      ReleaseDC(std::move(dc));
    }
    return;
  }

  if (unseen) {
    // The shading is moved on the raster by what changed since its last update, so it is kept
    // current; the twilight picture is brought up to date when it is next drawn.
    updateShading();
    if (skyOn()) skyNow_ = skyAt(Current->now);
    twilightBehind_ = true;
    return;
  }
  SetClassCursor(waitCursor);
  const platform::Cursor previous = platform::SetCursor(waitCursor);
  std::unique_ptr<platform::Surface> dc = GetDC();
  updateShading();
  const std::optional<SkyNow> skyShown = skyNow_;
  if (skyOn()) skyNow_ = skyAt(Current->now);
  if (!redrawSkyChanges(*dc, skyShown)) DrawImage(*dc);
  ReleaseDC(std::move(dc));
  SetClassCursor(previous);
  platform::SetCursor(previous);
}

void TUmbrixWindow::updateShading() {
  std::unique_ptr<platform::Surface> mem = platform::Surface::createCompatible();
  mem->attach(mapBitmap.get());
  updimage(*mem, Current);
  mem->attach(nullptr);
  mapShaded_ = true;
}

void TUmbrixWindow::trackMenu(platform::Point screen) {
  // Each item has a letter of its own; both texts of the second item share theirs.
  platform::PopupMenu menu;
  menu.AppendItem(CM_ABOUT, "About", 'A');
  menu.AppendItem(CM_SHOWTIME, showTime != 0 ? "Hide Time" : "Show Time", 'T');
  menu.AppendItem(CM_SAVE, "Save", 'S');
  menu.AppendItem(CM_EXIT, "Exit", 'x');
  menu.Track(screen, this);
}

void TUmbrixWindow::WMLButtonDown(platform::Message& msg) {
  if ((msg.wParam & platform::MK_SHIFT) != 0) {
    trackExtrasMenu(ClientToScreen(msg.point()));
    return;
  }
  trackMenu(ClientToScreen(msg.point()));
}

void TUmbrixWindow::WMMButtonDown(platform::Message& msg) {
  trackExtrasMenu(ClientToScreen(msg.point()));
}

void TUmbrixWindow::trackExtrasMenu(platform::Point screen) {
  platform::PopupMenu menu;
  for (const ExtraSwitch& s : extraSwitches()) menu.AppendCheckItem(s.command, s.menuText, extras_.*s.field);
  // Over the map, home and DX can be put where the menu was opened.
  const platform::Point origin = ClientToScreen({0, 0});
  extrasMenuAt_ = {static_cast<std::int16_t>(screen.x - origin.x),
                   static_cast<std::int16_t>(screen.y - origin.y)};
  const platform::Rect m = mapRect();
  if (extrasMenuAt_.x >= m.left && extrasMenuAt_.x < m.right && extrasMenuAt_.y >= m.top &&
      extrasMenuAt_.y < m.bottom) {
    menu.AppendItem(CM_SETHOME, "Set Home Here");
    menu.AppendItem(CM_SETDX, "Set DX Here");
  }
  menu.Track(screen, this);
}

namespace {

// "LAT,LON" of the point of map under client pixel p, to 0.01 degree (about a kilometre, finer
// than a pixel of the classic map).
std::string placeAt(const platform::Rect& map, platform::Point p) {
  const places::GeoPoint g = clockface::geoPointAt(toQRect(map), p.x, p.y);
  return (QString::number(g.lat, 'f', 2) + u',' + QString::number(g.lon, 'f', 2)).toStdString();
}

}  // namespace

void TUmbrixWindow::WMSetHome(platform::Message&) {
  extras_.home = placeAt(mapRect(), extrasMenuAt_);
  placesChanged();
}

void TUmbrixWindow::WMSetDx(platform::Message&) {
  extras_.dx = placeAt(mapRect(), extrasMenuAt_);
  placesChanged();
}

void TUmbrixWindow::resolvePlaces() {
  const auto tell = [this](const char* key, const std::string& text, const QString& why) {
    if (!toldUnresolved_.insert(std::string(key) + '=' + text).second) return;
    cli::warn("umbrixwin", "[Extras] " + std::string(key) + '=' + text + " left out: " + why.toStdString());
  };
  const auto place = [&](const char* key, const std::string& text) -> std::optional<clockface::Marker> {
    if (text.empty()) return std::nullopt;
    const places::PlaceParse p = places::parsePlace(QString::fromStdString(text));
    if (!p.place) {
      tell(key, text, p.error);
      return std::nullopt;
    }
    return clockface::placeMarker(*p.place);
  };
  places_ = {};
  places_.home = place("Home", extras_.home);
  places_.dx = place("DX", extras_.dx);
  places_.greatCircle = extras_.greatCircle;
  if (extras_.cityClocks) {
    const std::string list = extras_.cities.empty() ? kDefaultCities : extras_.cities;
    places::CityListParse cities = places::parseCityList(QString::fromStdString(list));
    if (cities.error.isEmpty())
      places_.cities = std::move(cities.cities);
    else
      tell("Cities", list, cities.error);
  }
}

bool TUmbrixWindow::toggleExtra(std::uint16_t command) {
  for (const ExtraSwitch& s : extraSwitches()) {
    if (s.command != command) continue;
    extras_.*s.field = !(extras_.*s.field);
    applyExtras();
    // The map as the extras now ask for it (places resolved afresh).
    if (mapShaded_) {
      placesChanged();
    } else {
      resolvePlaces();
    }
    return true;
  }
  return false;
}

void TUmbrixWindow::applyExtras() {
  SetAlwaysOnTop(extras_.onTop);
  if (!extras_.hoverTip) showHover({-1, -1});
  // A sky layer switched on after the first map update shows at once, for the clock's instant.
  if (!skyOn() || !mapShaded_) return;
  skyNow_ = skyAt(Current->now);
  if (extras_.twilight && twilight_.raster()) twilightPixels_ = twilight_.update(skyNow_->sun);
}

void TUmbrixWindow::placesChanged() {
  resolvePlaces();
  std::unique_ptr<platform::Surface> dc = GetDC();
  DrawImage(*dc);
  ReleaseDC(std::move(dc));
}

void TUmbrixWindow::WMKeyDown(platform::Message& msg) {
  // F10 (Shift+F10 too) and the Menu key open the menu at the client area's top left.
  const bool f10 =
      msg.wParam == platform::VK_F10 && (msg.lParam & (platform::MK_CONTROL | platform::MK_ALT)) == 0;
  if (f10 || msg.wParam == platform::VK_APPS) trackMenu(ClientToScreen({0, 0}));
}

void TUmbrixWindow::WMRButtonDown(platform::Message& msg) {
  showHover({-1, -1});  // no tooltip left behind where the window was
  dragging = 1;
  SetCapture();
  dragAnchor = ClientToScreen(msg.point());
}

void TUmbrixWindow::WMMouseMove(platform::Message& msg) {
  if (!dragging && extras_.hoverTip) {
    // Shown: it follows the pointer. Not yet: the pointer must rest for the delay first.
    hoverAt_ = msg.point();
    if (!hoverTip_.empty()) {
      showHover(hoverAt_);
    } else {
      KillTimer(kHoverTimerId);
      SetTimer(kHoverTimerId, kHoverDelayMs);
    }
  }
  if (!dragging) return;
  const platform::Point p = ClientToScreen(msg.point());
  Move(static_cast<std::int16_t>(p.x - dragAnchor.x), static_cast<std::int16_t>(p.y - dragAnchor.y), 0);
  dragAnchor = p;
}

void TUmbrixWindow::WMMouseLeave(platform::Message&) {
  showHover({-1, -1});
}

void TUmbrixWindow::showHover(platform::Point p) {
  const platform::Rect m = mapRect();
  const bool onMap = extras_.hoverTip && p.x >= m.left && p.x < m.right && p.y >= m.top && p.y < m.bottom;
  if (!onMap) {
    KillTimer(kHoverTimerId);
    if (!hoverTip_.empty()) ShowToolTip(p, {});
    hoverTip_.clear();
    return;
  }
  const places::GeoPoint g = clockface::geoPointAt(toQRect(m), p.x, p.y);
  checkZoneData();
  hoverTip_ = clockface::hoverText(g, QDateTime::fromSecsSinceEpoch(Current->now, Qt::UTC)).toStdString();
  ShowToolTip(p, hoverTip_);
}

void TUmbrixWindow::WMRButtonUp(platform::Message&) {
  if (!dragging) return;
  dragging = 0;
  ReleaseCapture();
  Move(0, 0, 1);
}

void TUmbrixWindow::Move(std::int16_t dx, std::int16_t dy, std::int16_t final) {
  const platform::Rect r = GetWindowRect();
  platform::DeferBatch* batch = platform::BeginDeferWindowPos(1);
  if (batch == nullptr) {
    platform::MessageBox(this, "BeginDeferPos failed", kAppTitle, platform::MB_ICONSTOP | platform::MB_OK);
    return;
  }
  const std::uint32_t flags =
      platform::SWP_NOSIZE | (final == 0 ? platform::SWP_DRAWFRAME : platform::SWP_SHOWWINDOW);
  batch = platform::DeferWindowPos(batch, this, r.left + dx, r.top + dy, 0, 0, flags);
  if (batch == nullptr) {
    platform::MessageBox(this, "DeferPos failed", kAppTitle, platform::MB_ICONSTOP | platform::MB_OK);
    return;
  }
  platform::EndDeferWindowPos(batch);
  // Has the framework re-read the outer size into W and H.
  PostMessage({platform::WM_SIZE, platform::SIZE_RESTORED, 0, 0});
}

void TUmbrixWindow::WMDisplayChange(platform::Message&) {
  // Left on no screen (its monitor unplugged): where the start rule would open it, so that the user can
  // reach it again. A window still on a screen stays as it is.
  const platform::Rect r = GetWindowRect();
  const WindowPlace place = placeOnScreens({r.left, r.top, r.width(), r.height()}, bandHeight);
  if (place.x == r.left && place.y == r.top) return;
  platform::DeferBatch* batch = platform::BeginDeferWindowPos(1);
  batch = platform::DeferWindowPos(batch, this, place.x, place.y, place.w, place.h, 0);
  platform::EndDeferWindowPos(batch);
}

void TUmbrixWindow::WMSave(platform::Message&) {
  // The five keys in one replacement of the file; a failure is told, with its reason, so that the
  // user does not believe the window's place was kept.
  const auto s16 = [](int v) { return static_cast<std::int16_t>(v); };
  const platform::ProfileWriteResult result =
      saveSettings({s16(Attr.X), s16(Attr.Y), s16(Attr.W), s16(Attr.H), showTime},
                   extrasToSave(extras_, platform::LoadedProfile()));
  if (!result.ok) {
    const std::string path = platform::ProfilePath();
    const std::string text =
        "The settings could not be saved" + (path.empty() ? "" : " to " + path) + ": " + result.reason + ".";
    platform::MessageBox(this, text, kAppTitle, platform::MB_ICONSTOP | platform::MB_OK);
  }
}

void TUmbrixWindow::WMShowTime(platform::Message&) {
  showTime = showTime == 0 ? 1 : 0;
  // Repainted at once: a hidden band would otherwise stay frozen on the screen until the next
  // map update, and a shown one be drawn over a map still stretched across its rows.
  std::unique_ptr<platform::Surface> dc = GetDC();
  DrawText(*dc);
  DrawImage(*dc);
  ReleaseDC(std::move(dc));
}

void TUmbrixWindow::WMAbout(platform::Message&) {
  application()->ExecDialog(new platform::TDialog(this, "ABOUT"));
}

void TUmbrixWindow::WMExit(platform::Message&) {
  // Destroys the window and deletes this object: nothing of it may be touched afterwards.
  CloseWindow();
}
