// Reader of stored form descriptions (GKeyFile text, see resources/FORMAT.md).
#include <gtk/gtk.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "framework/internal/description.h"
#include "framework/internal/native.h"
#include "framework/internal/toolkit.h"
#include "framework/resources.h"

namespace fw {

// ---- the form class's tables

const std::function<bool(TForm&, TComponent*)>* TFormClass::FindField(const std::string& n) const {
  // Gives a pointer into the class's own table rather than a copy of the binder. Null means the
  // class publishes no field of that name, and CreateComponent turns that into a failure.
  auto it = fields_.find(n);
  return it == fields_.end() ? nullptr : &it->second;
}

// A method name missing from the table gives an empty event instead of failing. Through
// PropertyReader::Handler, a name that HasNotify rejects has already stopped the read in Method.
TNotifyEvent TFormClass::BindNotify(TForm& f, const std::string& method) const {
  auto it = notify_.find(method);
  return it == notify_.end() ? TNotifyEvent{} : it->second(f);
}

TUDClickEvent TFormClass::BindUpDown(TForm& f, const std::string& method) const {
  auto it = updown_.find(method);
  return it == updown_.end() ? TUDClickEvent{} : it->second(f);
}

namespace {

// The message of a toolkit error, which it frees.
std::string TakeMessage(GError* err) {
  // A null error still yields a message. The error is freed here, so callers must not touch it
  // afterwards.
  std::string m = err ? err->message : "unreadable";
  if (err) g_error_free(err);
  return m;
}

// Lets the parsed key file be freed on every way out of LoadDescription, including a
// DescriptionError thrown after loading.
struct KeyFileDeleter {
  void operator()(GKeyFile* k) const { g_key_file_free(k); }
};

// The colours by the names a stored description gives them.
const std::map<std::string, TColor>& ColourNames() {
  // Built once, on first use. The lookup is exact and case-sensitive, so "clblack" is not a name
  // and falls through to the '$' form in Colour.
  static const std::map<std::string, TColor> names = {
      {"clBlack", clBlack},   {"clWhite", clWhite},         {"clRed", clRed},
      {"clBlue", clBlue},     {"clYellow", clYellow},       {"clFuchsia", clFuchsia},
      {"clAqua", clAqua},     {"clGray", clGray},           {"clLime", clLime},
      {"clNavy", clNavy},     {"clMaroon", clMaroon},       {"clTeal", clTeal},
      {"clNone", clNone},     {"clBtnFace", clBtnFace},     {"cl3DLight", cl3DLight},
      {"clWindowText", clWindowText}};
  return names;
}

// Pictures shown by several images are loaded once. The cache owns one
// reference each, given back at program end.
struct PictureCache {
  // Keyed by the resource path exactly as stored; each entry holds the one reference made by the
  // load.
  std::map<std::string, GdkPixbuf*> pictures;
  PictureCache() = default;
  // Copying is deleted so that each picture is unreferenced exactly once, by the single cache.
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;
  ~PictureCache() {
    for (auto& entry : pictures) g_object_unref(entry.second);
  }
};

// A path already loaded returns the cached picture without touching the toolkit. The caller
// borrows it, since the cache keeps the only reference. A failed load is not cached, so the same
// bad path is tried again and fails again. The error text is written only on failure.
GdkPixbuf* LoadPicture(const std::string& path, std::string* error) {
  static PictureCache cache_owner;
  auto& cache = cache_owner.pictures;
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  GError* err = nullptr;
  GdkPixbuf* p = gdk_pixbuf_new_from_resource(path.c_str(), &err);
  if (!p) {
    *error = TakeMessage(err);
    return nullptr;
  }
  // Only successful loads reach here.
  cache[path] = p;
  return p;
}

// Exact class names only. Null for any other name, TForm included, which CreateComponent reports
// as an unknown class.
std::unique_ptr<TComponent> NewComponent(const std::string& cls, TForm* owner) {
  if (cls == "TLabel") return std::make_unique<TLabel>(owner);
  if (cls == "TImage") return std::make_unique<TImage>(owner);
  if (cls == "TButton") return std::make_unique<TButton>(owner);
  if (cls == "TCheckBox") return std::make_unique<TCheckBox>(owner);
  if (cls == "TRadioButton") return std::make_unique<TRadioButton>(owner);
  if (cls == "TMemo") return std::make_unique<TMemo>(owner);
  if (cls == "TGroupBox") return std::make_unique<TGroupBox>(owner);
  if (cls == "TUpDown") return std::make_unique<TUpDown>(owner);
  if (cls == "TTimer") return std::make_unique<TTimer>(owner);
  return nullptr;
}

// A class's own properties: how each stored key is read into it.
template <class C>
using Properties =
    std::map<std::string, std::function<void(const PropertyReader&, const std::string&, C&)>>;

// A property that is a plain field, read by one of the reader's typed reads.
template <class C, class V>
auto Into(V C::*field, V (PropertyReader::*read)(const std::string&) const) {
  // The typed read throws on a bad value, so the field is assigned only with a value that passed.
  // For example, Into(&TControl::left_, &PropertyReader::Int) with "Left=12" sets left_ to 12.
  return [field, read](const PropertyReader& r, const std::string& k, C& c) { c.*field = (r.*read)(k); };
}

// False means only that the key is not in this table, so the caller tries the next table in its
// chain. A bad value inside an entry throws instead of returning false.
template <class C>
bool Read(const Properties<C>& table, const PropertyReader& r, const std::string& key, C& c) {
  const auto it = table.find(key);
  if (it == table.end()) return false;
  it->second(r, key, c);
  return true;
}

// Font keys, of the form and of the controls that show a text.
bool ReadFont(const PropertyReader& r, const std::string& key, TFont& font) {
  // Style maps an empty value to not bold and fsBold to bold. The Charset and Pitch entries only
  // run the reader's Enum check; their values are not kept in TFont.
  static const Properties<TFont> table = {
      {"Font.Color", Into(&TFont::Color, &PropertyReader::Colour)},
      {"Font.Height", Into(&TFont::Height, &PropertyReader::Int)},
      {"Font.Name", Into(&TFont::Name, &PropertyReader::String)},
      {"Font.Style", [](auto& r, auto& k, TFont& f) { f.Bold = r.Enum(k, {std::pair{"", false}, {"fsBold", true}}); }},
      {"Font.Charset", [](auto& r, auto& k, TFont&) { r.Enum(k, {std::pair{"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}}); }},
      {"Font.Pitch", [](auto& r, auto& k, TFont&) {
         r.Enum(k, {std::pair{"fpDefault", 0}, {"fpVariable", 1}, {"fpFixed", 2}});
       }},
  };
  return Read(table, r, key, font);
}

}  // namespace

// ---- the reader of one group

void PropertyReader::Fail(const std::string& key, const std::string& reason) const {
  // Always throws, with the group and key in front of the reason: for example "Label1.Left:
  // malformed number 'x'". Bool and Colour rely on this to end without a return.
  throw DescriptionError(group_ + "." + key + ": " + reason);
}

// A missing group gives an empty list. Keys come in the order they appear in the stored text,
// which decides the order the setters run in for TUpDown.
std::vector<std::string> PropertyReader::Keys() const {
  gsize n = 0;
  gchar** keys = g_key_file_get_keys(file_, group_.c_str(), &n, nullptr);
  std::vector<std::string> out;
  if (keys) out.assign(keys, keys + n);
  g_strfreev(keys);
  return out;
}

bool PropertyReader::Has(const std::string& key) const {
  return g_key_file_has_key(file_, group_.c_str(), key.c_str(), nullptr);
}

// A missing key and an empty value both give "", with no error and without unescaping. Callers
// that must tell them apart use Has.
std::string PropertyReader::Raw(const std::string& key) const {
  gchar* v = g_key_file_get_value(file_, group_.c_str(), key.c_str(), nullptr);
  std::string s = v ? v : "";
  g_free(v);
  return s;
}

// Unescapes the value. A missing key or a bad escape throws through Fail, so the copy below never
// sees null.
std::string PropertyReader::String(const std::string& key) const {
  GError* err = nullptr;
  gchar* v = g_key_file_get_string(file_, group_.c_str(), key.c_str(), &err);
  if (!v) Fail(key, "malformed text: " + TakeMessage(err));
  std::string s = v;
  g_free(v);
  return s;
}

// Items are split at the key file's list separator, which is ';' since the file is created without
// changing it.
std::vector<std::string> PropertyReader::List(const std::string& key) const {
  GError* err = nullptr;
  gsize n = 0;
  gchar** v = g_key_file_get_string_list(file_, group_.c_str(), key.c_str(), &n, &err);
  if (!v) Fail(key, "malformed list: " + TakeMessage(err));
  std::vector<std::string> out(v, v + n);
  g_strfreev(v);
  return out;
}

// Accepts one optional leading '+', which from_chars would refuse, and requires the whole value to
// be digits; the bounds are inclusive. With lo 0 and hi 100: "+42" gives 42, "42px" stops at 'p'
// and is malformed, "" and "+" are malformed, and "101" is out of range.
long long PropertyReader::Integer(const std::string& key, long long lo, long long hi) const {
  const std::string s = Raw(key);
  long long v = 0;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, v);
  if (s.empty() || ec != std::errc() || p != e) Fail(key, "malformed number '" + s + "'");
  if (v < lo || v > hi) Fail(key, "number out of range '" + s + "'");
  return v;
}

// The range check runs before the cast, so the cast never changes the value. Short does the same
// with 16-bit bounds.
int PropertyReader::Int(const std::string& key) const {
  return static_cast<int>(Integer(key, INT32_MIN, INT32_MAX));
}

short PropertyReader::Short(const std::string& key) const {
  return static_cast<short>(Integer(key, INT16_MIN, INT16_MAX));
}

// Only the exact lowercase words are accepted; "1" and "True" fail.
bool PropertyReader::Bool(const std::string& key) const {
  const std::string s = Raw(key);
  if (s == "true") return true;
  if (s == "false") return false;
  Fail(key, "malformed boolean '" + s + "'");
}

// Colour names are tried first, then '$' followed by 1 to 8 hex digits (total length 2 to 9).
// "$0000FF" gives 255 and "$12G" is malformed. "$" alone, a decimal number, or nine or more digits
// falls to "unknown colour".
TColor PropertyReader::Colour(const std::string& key) const {
  const std::string s = Raw(key);
  const auto& names = ColourNames();
  if (auto it = names.find(s); it != names.end()) return it->second;
  if (s.size() >= 2 && s.size() <= 9 && s[0] == '$') {
    TColor v = 0;
    auto [p, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), v, 16);
    if (ec == std::errc() && p == s.data() + s.size()) return v;
    Fail(key, "malformed colour '" + s + "'");
  }
  Fail(key, "unknown colour '" + s + "'");
}

// The caller decides whether the name is known; an unknown name stops the read, naming the method.
std::string PropertyReader::Method(const std::string& key, bool known) const {
  const std::string m = Raw(key);
  if (!known) Fail(key, "unknown handler '" + m + "'");
  return m;
}

// The stored name is checked against the class's notify methods before it is bound to this form.
TNotifyEvent PropertyReader::Handler(const std::string& key) const {
  return cls_.BindNotify(form_, Method(key, cls_.HasNotify(Raw(key))));
}

TUDClickEvent PropertyReader::UpDownHandler(const std::string& key) const {
  return cls_.BindUpDown(form_, Method(key, cls_.HasUpDown(Raw(key))));
}

// The path is unescaped and loaded as a resource path through the shared cache. Failure names both
// the path and the toolkit's reason.
GdkPixbuf* PropertyReader::Picture(const std::string& key) const {
  const std::string path = String(key);
  std::string why;
  GdkPixbuf* p = LoadPicture(path, &why);
  if (!p) Fail(key, "cannot load '" + path + "': " + why);
  return p;
}

// ---- each class's properties

bool TComponent::ReadProperty(const PropertyReader&, const std::string&) { return false; }
// The base class knows no keys, so any key that reaches here becomes "unknown property" in
// ReadGroup.
void TComponent::PropertiesRead(const PropertyReader&) {}

// Values go straight into the fields, not through the setters, so nothing repaints or runs while
// reading, and no toolkit side exists yet. ParentColor and ParentFont are only checked to be
// booleans here.
bool TControl::ReadProperty(const PropertyReader& r, const std::string& key) {
  static const Properties<TControl> table = {
      {"Left", Into(&TControl::left_, &PropertyReader::Int)},
      {"Top", Into(&TControl::top_, &PropertyReader::Int)},
      {"Width", Into(&TControl::width_, &PropertyReader::Int)},
      {"Height", Into(&TControl::height_, &PropertyReader::Int)},
      {"Visible", Into(&TControl::visible_, &PropertyReader::Bool)},
      {"Hint", Into(&TControl::Hint, &PropertyReader::String)},
      {"ShowHint", Into(&TControl::ShowHint, &PropertyReader::Bool)},
      {"ParentShowHint", Into(&TControl::ParentShowHint, &PropertyReader::Bool)},
      {"ParentColor", [](auto& r, auto& k, TControl&) { r.Bool(k); }},
      {"ParentFont", [](auto& r, auto& k, TControl&) { r.Bool(k); }},  // see PropertiesRead
      {"Cursor", [](auto& r, auto& k, TControl& c) {
         c.Cursor = r.Enum(k, {std::pair{"crDefault", TCursor::crDefault},
                               {"crHandPoint", TCursor::crHandPoint}});
       }},
      {"TabOrder", Into(&TControl::TabOrder, &PropertyReader::Int)},
      {"TabStop", Into(&TControl::TabStop, &PropertyReader::Bool)},
      {"OnClick", Into(&TControl::OnClick, &PropertyReader::Handler)},
  };
  return Read(table, r, key, *this);
}

// Runs after every key of the group is read, and after the form group, so Owner()->Font already
// holds the stored font. Any Font.* key, or ParentFont=false, counts as an own font. That font
// then keeps the TFont defaults for keys it does not store. For example, Font.Color alone keeps
// Height -13 rather than the form's height.
void TControl::PropertiesRead(const PropertyReader& r) {
  // A control without a font of its own shows the form's.
  const auto keys = r.Keys();
  const bool own_font = std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
    // Re-reading ParentFont cannot throw here, because ReadProperty already checked it as a
    // boolean.
    return k.rfind("Font.", 0) == 0 || (k == "ParentFont" && !r.Bool(k));
  });
  if (!own_font && Owner()) font_ = Owner()->Font;
  // A stored ShowHint is overwritten while ParentShowHint stays at its default true. ShowHint=true
  // alone therefore ends as the form's value.
  if (ParentShowHint && Owner()) ShowHint = Owner()->ShowHint;
}

// Caption goes straight into caption_, not through SetCaption; every other key is tried as a font
// key.
bool TControl::ReadTextProperty(const PropertyReader& r, const std::string& key) {
  if (key == "Caption") {
    caption_ = r.String(key);
    return true;
  }
  return ReadFont(r, key, font_);
}

// The label's own keys are tried first, then caption and font, then the common control keys; the
// first table that knows the key reads it.
bool TLabel::ReadProperty(const PropertyReader& r, const std::string& key) {
  static const Properties<TLabel> table = {
      {"Color", Into(&TLabel::color_, &PropertyReader::Colour)},
      {"Transparent", Into(&TLabel::transparent_, &PropertyReader::Bool)},
      {"AutoSize", Into(&TLabel::AutoSize, &PropertyReader::Bool)},
      {"Alignment", [](auto& r, auto& k, TLabel& l) {
         l.Alignment = r.Enum(k, {std::pair{"taLeftJustify", TAlignment::taLeftJustify},
                                  {"taRightJustify", TAlignment::taRightJustify},
                                  {"taCenter", TAlignment::taCenter}});
       }},
      {"Layout", [](auto& r, auto& k, TLabel& l) {
         l.Layout = r.Enum(k, {std::pair{"tlTop", TTextLayout::tlTop},
                               {"tlCenter", TTextLayout::tlCenter},
                               {"tlBottom", TTextLayout::tlBottom}});
       }},
  };
  return Read(table, r, key, *this) || ReadTextProperty(r, key) ||
         TGraphicControl::ReadProperty(r, key);
}

// The base runs first for the form's font and hint. With Color set and Transparent absent, clNone
// stays transparent and any other colour becomes opaque; a stored Transparent always wins.
void TLabel::PropertiesRead(const PropertyReader& r) {
  TGraphicControl::PropertiesRead(r);
  // A stored colour makes the label opaque, unless it says otherwise.
  if (r.Has("Color") && !r.Has("Transparent")) transparent_ = color_ == clNone;
}

// The picture is loaded during reading, so a missing resource stops the form's start.
bool TImage::ReadProperty(const PropertyReader& r, const std::string& key) {
  static const Properties<TImage> table = {
      {"Picture", [](auto& r, auto& k, TImage& i) { SetPicture(i, r.Picture(k)); }},
  };
  return Read(table, r, key, *this) || TGraphicControl::ReadProperty(r, key);
}

// A button adds only caption and font to the common control keys.
bool TButton::ReadProperty(const PropertyReader& r, const std::string& key) {
  return ReadTextProperty(r, key) || TWinControl::ReadProperty(r, key);
}

// Checked sets the reported state too. ReportChange, which fires only on a state different from
// the last reported one, then raises no OnChange for the stored state.
bool TButtonControl::ReadProperty(const PropertyReader& r, const std::string& key) {
  static const Properties<TButtonControl> table = {
      {"Checked", [](auto& r, auto& k, TButtonControl& b) { b.checked_ = b.reported_ = r.Bool(k); }},
      {"OnChange", Into(&TButtonControl::OnChange, &PropertyReader::Handler)},
      {"AutoSize", Into(&TButtonControl::AutoSize, &PropertyReader::Bool)},
  };
  return Read(table, r, key, *this) || ReadTextProperty(r, key) ||
         TWinControl::ReadProperty(r, key);
}

// A memo reads font keys but not Caption, so a stored Caption on a memo fails as an unknown
// property.
bool TMemo::ReadProperty(const PropertyReader& r, const std::string& key) {
  static const Properties<TMemo> table = {
      {"Lines", Into(&TMemo::Lines, &PropertyReader::List)},
      {"ReadOnly", Into(&TMemo::ReadOnly, &PropertyReader::Bool)},
      {"WordWrap", Into(&TMemo::WordWrap, &PropertyReader::Bool)},
      {"Color", Into(&TMemo::Color, &PropertyReader::Colour)},
  };
  return Read(table, r, key, *this) || ReadFont(r, key, font_) ||
         TWinControl::ReadProperty(r, key);
}

bool TGroupBox::ReadProperty(const PropertyReader& r, const std::string& key) {
  // Returning false makes a stored OnClick fail as an unknown property; caption and font are still
  // read.
  if (key == "OnClick") return false;  // a frame takes no clicks
  return ReadTextProperty(r, key) || TWinControl::ReadProperty(r, key);
}

// Min, Max and Position go through the setters, so their order in the stored text matters.
// Position=5 then Min=10 raises Position to 10, while Min=10 then Position=5 leaves 5, because
// SetPosition stores its value unchecked.
bool TUpDown::ReadProperty(const PropertyReader& r, const std::string& key) {
  static const Properties<TUpDown> table = {
      {"Min", [](auto& r, auto& k, TUpDown& u) { u.SetMin(r.Short(k)); }},
      {"Max", [](auto& r, auto& k, TUpDown& u) { u.SetMax(r.Short(k)); }},
      {"Position", [](auto& r, auto& k, TUpDown& u) { u.SetPosition(r.Short(k)); }},
      {"Wrap", Into(&TUpDown::Wrap, &PropertyReader::Bool)},
      {"Increment", Into(&TUpDown::Increment, &PropertyReader::Int)},
      {"Orientation", [](auto& r, auto& k, TUpDown& u) {
         u.Orientation = r.Enum(k, {std::pair{"udVertical", TUDOrientation::udVertical},
                                    {"udHorizontal", TUDOrientation::udHorizontal}});
       }},
      {"OnClick", Into(&TUpDown::OnClick, &PropertyReader::UpDownHandler)},
  };
  return Read(table, r, key, *this) || TWinControl::ReadProperty(r, key);
}

// A timer is no control: only these three keys, with no base chain. Enabled only sets the flag,
// and the clock starts in ReadDescription after every group is read.
bool TTimer::ReadProperty(const PropertyReader& r, const std::string& key) {
  static const Properties<TTimer> table = {
      {"Enabled", Into(&TTimer::enabled_, &PropertyReader::Bool)},
      {"Interval", [](auto& r, auto& k, TTimer& t) {
         // Accepts 0 up to 4294967295; the cast cannot change that value.
         t.interval_ = static_cast<unsigned>(r.Integer(k, 0, UINT32_MAX));
       }},
      {"OnTimer", Into(&TTimer::OnTimer, &PropertyReader::Handler)},
  };
  return Read(table, r, key, *this);
}

// Left and Top each pass the other coordinate as currently held, so either order in the file gives
// both. Width, Height and Visible are only checked; the client size decides the size, and Run
// shows the form. Any other key is tried as a font key of the form's Font.
bool TForm::ReadProperty(const PropertyReader& r, const std::string& key) {
  static const Properties<TForm> table = {
      {"Left", [](auto& r, auto& k, TForm& f) {
         f.native().LoadPosition(r.Int(k), f.native().position.top);
       }},
      {"Top", [](auto& r, auto& k, TForm& f) {
         f.native().LoadPosition(f.native().position.left, r.Int(k));
       }},
      {"Width", [](auto& r, auto& k, TForm&) { r.Int(k); }},  // the client size counts
      {"Height", [](auto& r, auto& k, TForm&) { r.Int(k); }},
      {"ClientWidth", Into(&TForm::client_width_, &PropertyReader::Int)},
      {"ClientHeight", Into(&TForm::client_height_, &PropertyReader::Int)},
      {"BorderStyle", [](auto& r, auto& k, TForm& f) {
         f.BorderStyle = r.Enum(k, {std::pair{"bsSizeable", TBorderStyle::bsSizeable},
                                    {"bsDialog", TBorderStyle::bsDialog}});
       }},
      {"Caption", [](auto& r, auto& k, TForm& f) { f.SetCaption(r.String(k)); }},
      {"ShowHint", Into(&TForm::ShowHint, &PropertyReader::Bool)},
      {"Visible", [](auto& r, auto& k, TForm&) { r.Bool(k); }},  // shown by Run
      {"OnCreate", Into(&TForm::OnCreate, &PropertyReader::Handler)},
      {"OnActivate", Into(&TForm::OnActivate, &PropertyReader::Handler)},
      {"OnPaint", Into(&TForm::OnPaint, &PropertyReader::Handler)},
      {"OnDestroy", Into(&TForm::OnDestroy, &PropertyReader::Handler)},
  };
  return Read(table, r, key, *this) || ReadFont(r, key, Font);
}

namespace {

using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// The description registered for the class, parsed; its groups in order,
// the form's first.
KeyFile LoadDescription(const TFormClass& cls, std::vector<std::string>* groups) {
  // Looked up by the class's name. An unregistered class, unparsable text or a text with no groups
  // each throws before any component exists. Group names come in file order, so groups[0] is the
  // form's group.
  const std::string* data = FindResource(cls.Name(), "FORMDATA");
  if (!data) throw DescriptionError(cls.Name() + ": no description registered");
  KeyFile kf(g_key_file_new());
  GError* err = nullptr;
  if (!g_key_file_load_from_data(kf.get(), data->data(), data->size(), G_KEY_FILE_NONE, &err))
    throw DescriptionError(cls.Name() + ": malformed description: " + TakeMessage(err));
  gsize n = 0;
  gchar** names = g_key_file_get_groups(kf.get(), &n);
  groups->assign(names, names + n);
  g_strfreev(names);
  if (groups->empty()) throw DescriptionError(cls.Name() + ": empty description");
  return kf;
}

// Every stored key of a group goes to the component's ReadProperty; one that
// no class of it knows stops the start.
void ReadGroup(const PropertyReader& r, TComponent& c) {
  // Class is skipped because ReadForm and CreateComponent consume it. The first key that no table
  // of the component knows stops the read.
  for (const auto& key : r.Keys())
    if (key != "Class" && !DescriptionAccess::ReadProperty(c, r, key))
      r.Fail(key, "unknown property");
  // Runs only after every key, so derived values such as the label's transparency see all the
  // stored keys.
  DescriptionAccess::PropertiesRead(c, r);
}

// The client size, and for a fixed border the size hints that keep it.
void ApplyGeometry(TForm& f) {
  GtkWidget* window = WindowOf(f);
  // The size request goes on the drawing area, so ClientWidth and ClientHeight are the size left
  // inside the window.
  gtk_widget_set_size_request(CanvasOf(f), f.ClientWidth(), f.ClientHeight());
  // Only bsDialog fixes the size; min and max both equal the client size, so a dialog cannot be
  // resized.
  if (f.BorderStyle != TBorderStyle::bsDialog) return;
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  GdkGeometry g{};
  g.min_width = g.max_width = f.ClientWidth();
  g.min_height = g.max_height = f.ClientHeight();
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &g,
                                GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
}

// Keyboard focus follows TabOrder, skipping controls without TabStop. They
// stay in the chain and refuse every move, so that Tab from one of them
// (a click focuses it) goes on from its place in the order.
void SetFocusChain(TForm& f) {
  // Only controls with a window and a widget take part; labels, pictures and timers never take
  // focus.
  std::vector<TWinControl*> tab;
  for (auto& c : f.Components())
    if (auto* w = dynamic_cast<TWinControl*>(c.get()); w && WidgetOf(*w)) tab.push_back(w);
  // The stable sort keeps creation order among equal TabOrder. Two controls left at the default -1
  // stay in file order, ahead of TabOrder 0.
  std::stable_sort(tab.begin(), tab.end(),
                   [](TWinControl* a, TWinControl* b) { return a->TabOrder < b->TabOrder; });
  GList* chain = nullptr;
  for (auto* w : tab) {
    chain = g_list_append(chain, WidgetOf(*w));
    if (!w->TabStop)
      toolkit::OnFocus(WidgetOf(*w), [](GtkDirectionType) { return toolkit::FocusMove::kRefused; });
  }
  // The container keeps its own copy of the list, so the list is freed right after.
  gtk_container_set_focus_chain(GTK_CONTAINER(CanvasOf(f)), chain);
  g_list_free(chain);
}

}  // namespace

// Order matters here. The form group comes first, so its font and ShowHint exist when the controls
// finish reading. The focus chain is set only once every widget exists, timers start once every
// handler is bound, and OnCreate runs last. A DescriptionError from any step leaves the form
// partly built.
void TForm::ReadDescription(const TFormClass& cls) {
  std::vector<std::string> groups;
  const KeyFile kf = LoadDescription(cls, &groups);
  // groups[0] exists because LoadDescription throws on an empty description.
  ReadForm(PropertyReader(kf.get(), groups[0], cls, *this), cls);
  ApplyGeometry(*this);
  for (std::size_t i = 1; i < groups.size(); ++i)
    CreateComponent(PropertyReader(kf.get(), groups[i], cls, *this), cls, groups[i]);
  SetFocusChain(*this);
  // Per Start's rule, only enabled timers that have an OnTimer handler begin counting.
  for (auto& c : components_)
    if (auto* t = dynamic_cast<TTimer*>(c.get())) t->Start();
  if (OnCreate) OnCreate(this);
}

// The group name becomes the form's Name. Class must equal the registered class name exactly, and
// it is checked before any other key is read.
void TForm::ReadForm(const PropertyReader& r, const TFormClass& cls) {
  Name = r.Group();
  if (r.Raw("Class") != cls.Name())
    r.Fail("Class", "form class '" + r.Raw("Class") + "' is not '" + cls.Name() + "'");
  ReadGroup(r, *this);
}

// The group name serves as both the component's Name and the published field it fills. Reading
// finishes before the field is bound, and the toolkit side is built only after the form owns the
// component, from the loaded values.
void TForm::CreateComponent(const PropertyReader& r, const TFormClass& cls,
                            const std::string& name) {
  const std::string klass = r.Raw("Class");
  // A missing Class key and an empty value both read as "" and both fail here.
  if (klass.empty()) r.Fail("Class", "missing");
  std::unique_ptr<TComponent> c = NewComponent(klass, this);
  if (!c) r.Fail("Class", "unknown class '" + klass + "'");
  c->Name = name;
  ReadGroup(r, *c);
  const auto* field = cls.FindField(name);
  if (!field) r.Fail("Class", "no published field '" + name + "'");
  // The field binder stores the component in the form's published member and reports false when
  // the component is not of that field's type.
  if (!(*field)(*this, c.get())) r.Fail("Class", "field '" + name + "' is not a " + klass);
  components_.push_back(std::move(c));
  // Only controls get a toolkit side; a timer has none.
  if (auto* ctl = dynamic_cast<TControl*>(components_.back().get()))
    DescriptionAccess::CreateHandle(*ctl);
}

}  // namespace fw
