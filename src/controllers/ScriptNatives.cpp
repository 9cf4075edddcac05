/*
 * Turns a script's calls into calls on functions the host has plugged in. A native takes its
 * arguments from the call by index, converts each with a default for what does not convert, checks
 * counts and ranges, and passes plain integers and C strings on through g_nativeServices. The
 * group and control id lookups go straight to the skin's name lookup instead. Service pointers are
 * looked up when a native runs, not when it is defined, so the two set-up steps may come in either
 * order. Two tables pair script names with natives, and DefineRows puts one table on a script's
 * global.
 */
#include "controllers/ScriptNatives.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/DebugLog.h"
#include "skin/loading/SkinNamedElements.h"

namespace {

// Shared by the controller and the skin natives. Its pointers are null until
// SetScriptNativeServices runs, so a native tests the pointer it needs before using it.
TScriptNativeServices g_nativeServices;

constexpr int kNameMaxBytes = 127;
constexpr int kValueTextBytes = 1024;

// Argument 0 is the function's name and the rest are its arguments. call("x", 7, "abc") gives
// argCount 2 and values 7, -1, -1. With five arguments after the name argCount is 5, though only
// the first three reach values.
void NativeCall(QVScriptCall& call) {
  std::string name = call.Count() > 0 ? call.Text(0) : std::string();
  if (name.size() > kNameMaxBytes) name.resize(kNameMaxBytes);
  const int argCount = call.Count() > 0 ? call.Count() - 1 : 0;
  int values[3] = {-1, -1, -1};
  for (int i = 0; i < 3 && i < argCount; ++i) values[i] = call.Int(i + 1, -1);
  const int taken = g_nativeServices.callEngineFunction
                        ? g_nativeServices.callEngineFunction(name.c_str(), argCount, values)
                        : -1;
  if (taken > 0) return;
  // The logged count tells the two failures apart: the real argument count when the name exists
  // but wanted more, 0 when no function bears the name or no service is set.
  DebugLog("js function '%s' (%d params) unknown or bad params", name.c_str(),
           taken == 0 ? argCount : 0);
}

void NativeDebug(QVScriptCall& call) {
  // A single argument fits on one line. With none or several, a heading with the count comes
  // first, then a line for each argument.
  if (call.Count() == 1) {
    DebugLog("js debug '%s'", call.Text(0).c_str());
    return;
  }
  DebugLog("js debug (%d params): ", call.Count());
  for (int i = 0; i < call.Count(); ++i) DebugLog("    p[%d]='%s' ", i, call.Text(i).c_str());
}

// Reads the value named by argument 0 for the deck in argument 1 and gives a
// number result; true when it is a text, which is left in text for the caller.
bool GiveValue(QVScriptCall& call, int width, char (&text)[kValueTextBytes]) {
  const std::string name = call.Text(0);
  const int deck = call.Int(1, -1);
  // Text of type 3 is read up to its zero byte, so the buffer starts as an empty string in case
  // the getter writes nothing to it.
  text[0] = '\0';
  // Only decks above 3 are refused. Negative ones go on to the getter, since -1 is what a missing
  // deck argument becomes.
  if (deck > 3 || g_nativeServices.getValue == nullptr) {
    call.ReturnInt(0);
    return false;
  }
  int intValue = 0;
  double value = 0.0;
  // The returned type says which one of the three outputs counts. A number is handed to the script
  // here, so the caller must set a result only when this function returns true.
  switch (g_nativeServices.getValue(name.c_str(), deck, width, &intValue, &value, text, kValueTextBytes)) {
    case 1: call.ReturnInt(intValue); return false;
    case 2: call.ReturnNumber(value); return false;
    case 3: return true;
    default: call.ReturnInt(0); return false;
  }
}

// The optional third argument is the width and is passed on as -1 when left out. The UTF-16
// variant has no such argument and passes -1 itself.
void NativeGetValue(QVScriptCall& call) {
  if (call.Count() == 0) {
    call.Stop();
    return;
  }
  char text[kValueTextBytes];
  if (GiveValue(call, call.Int(2, -1), text)) call.ReturnText(text);
}

// Only a text becomes an array; a number comes back as a plain number, as from getValue. An empty
// text still gives two elements, the zero unit.
void NativeGetValueUtf16(QVScriptCall& call) {
  if (call.Count() == 0) {
    DebugLog("js params error -- should be: var array1 = getValueUTF16(name[,deck=-1]);");
    call.ReturnBool(false);
    return;
  }
  char text[kValueTextBytes];
  if (!GiveValue(call, -1, text)) return;
  // UTF-16 little-endian code units as byte pairs, then a zero unit.
  std::vector<int> bytes;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    unsigned cp = *s;
    // The lead byte tells how many continuation bytes follow, and the next line keeps its payload
    // bits. For C3 A9, extra is 1 and cp starts as 3; the loop then makes (3 << 6) | 0x29 = 0xE9,
    // stored as 233, 0.
    int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    cp = extra == 3 ? cp & 0x07 : extra == 2 ? cp & 0x0F : extra == 1 ? cp & 0x1F : cp;
    ++s;
    // The text's closing zero is not a continuation byte, so a sequence cut off at the end stops
    // here and does not read past the buffer.
    for (; extra > 0 && (*s & 0xC0) == 0x80; --extra, ++s) cp = (cp << 6) | (*s & 0x3F);
    if (extra > 0) cp = 0xFFFD;  // a cut sequence
    auto unit = [&bytes](unsigned u) {
      bytes.push_back(static_cast<int>(u & 0xFF));
      bytes.push_back(static_cast<int>((u >> 8) & 0xFF));
    };
    if (cp >= 0x10000) {
      // Values above 16 bits need a surrogate pair. U+1F600 less 0x10000 is 0xF600: the upper bits
      // 0x3D give D83D, the lower ten bits 0x200 give DE00, so the bytes are 3D D8 00 DE.
      cp -= 0x10000;
      unit(0xD800 | (cp >> 10));
      unit(0xDC00 | (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  bytes.push_back(0);
  bytes.push_back(0);
  call.ReturnIntArray(bytes.data(), static_cast<int>(bytes.size()));
}

// ---- device natives: argument counts, conversions and defaults; the
// actions are the controller slots' (TScriptNativeServices) ----

constexpr int kMaxSlots = 16;
// Both the limit SendBytes gives to ArrayInts and the size of its stack buffer; the two must stay
// equal.
constexpr int kMaxDeviceBytes = 512;

// The -1 that stands for an unconverted uniqueId falls outside the range, so the natives need no
// separate test for it.
bool ValidSlot(int uniqueId) { return uniqueId >= 0 && uniqueId < kMaxSlots; }

// Demands the exact count, neither fewer nor more. On a mismatch it logs the usage text and the
// native returns without reading an argument.
bool CountIs(QVScriptCall& call, int count, const char* usage) {
  if (call.Count() == count) return true;
  DebugLog("js params error -- should be: %s", usage);
  return false;
}

// An integer argument that must convert: "not a number" for text that is
// no number and NaN, "out of range" for the infinities and values beyond 32
// bits, null when it converted.
const char* StrictInt(const QVScriptCall& call, int index, int* out) {
  // NaN as the default makes text that does not convert and a real NaN take the same path. out is
  // written only on success.
  const double d = call.Number(index, std::nan(""));
  if (std::isnan(d)) return "not a number";
  if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) return "out of range";
  *out = ScriptNumberToInt(d, 0);
  return nullptr;
}

// All five arguments are converted before the first test, so an early bad one does not keep the
// later ones from being read.
void NativeSendMidi(QVScriptCall& call) {
  if (!CountIs(call, 5, "sendMidi(uniqueId,status,channel,data1,data2);")) return;
  const int uniqueId = call.Int(0, -1);
  const int status = call.Int(1, -1);
  const int channel = call.Int(2, -1);
  int data1 = 0;
  int data2 = 0;
  const char* data1Fault = StrictInt(call, 3, &data1);
  const char* data2Fault = StrictInt(call, 4, &data2);
  if (uniqueId == -1 || status == -1 || channel == -1 || !ValidSlot(uniqueId)) return;
  // A data byte that does not convert would go out as 0xFF, a status byte
  // in a data position; the message is dropped instead.
  if (const char* fault = data1Fault ? data1Fault : data2Fault) {
    DebugLog("js sendMidi -- a data byte is %s, nothing sent", fault);
    return;
  }
  // Status and channel merge into one byte, so channels count from 0: 0x90 with channel 2 sends
  // 0x92. Data bytes keep their low seven bits, so 200 goes out as 72.
  if (g_nativeServices.sendMidiShort)
    g_nativeServices.sendMidiShort(uniqueId, (status | channel) & 0xFF, data1 & 0x7F, data2 & 0x7F);
}

// sendMidiSysEx and sendHid: the array's length counts, not the size given.
void SendBytes(QVScriptCall& call, const char* usage,
               void (*send)(int uniqueId, const unsigned char* bytes, int count)) {
  if (!CountIs(call, 3, usage)) return;
  const int uniqueId = call.Int(0, -1);
  std::vector<int> values;
  if (!call.ArrayInts(1, &values, kMaxDeviceBytes)) return;
  call.Int(2, -1);  // converted as the other arguments are, then not used
  if (values.empty() || !ValidSlot(uniqueId) || !send) return;
  unsigned char bytes[kMaxDeviceBytes];
  // Only the low eight bits of each number are kept: -1 becomes 255 and 0x1F0 becomes 0xF0.
  for (size_t i = 0; i < values.size(); ++i) bytes[i] = static_cast<unsigned char>(values[i] & 0xFF);
  send(uniqueId, bytes, static_cast<int>(values.size()));
}

void NativeSendMidiSysEx(QVScriptCall& call) {
  SendBytes(call, "sendMidiSysEx(uniqueId,data,size);", g_nativeServices.sendMidiSysEx);
}

void NativeSendHid(QVScriptCall& call) { SendBytes(call, "sendHid(uniqueId,data,size);", g_nativeServices.sendHid); }

void NativeCallSendAllNotifications(QVScriptCall& call) {
  if (!CountIs(call, 2, "callSendAllNotifications(uniqueId,useCurrentState);")) return;
  const int uniqueId = call.Int(0, -1);
  // Unlike the ids, this defaults to 1, so a value that does not convert counts as yes.
  const int useCurrentState = call.Int(1, 1);
  if (ValidSlot(uniqueId) && g_nativeServices.sendAllNotifications)
    g_nativeServices.sendAllNotifications(uniqueId, useCurrentState);
}

void NativeDefineHidPage(QVScriptCall& call) {
  if (!CountIs(call, 3, "defineHidPage(uniqueId,pageName,isInputPage);")) return;
  const int uniqueId = call.Int(0, -1);
  const std::string page = call.Text(1);
  const int isInput = call.Int(2, 1);
  // The C string belongs to the local page and lasts only for this call; a service that needs the
  // name later must copy it. The same goes for the other natives that pass text.
  if (ValidSlot(uniqueId) && g_nativeServices.defineHidPage)
    g_nativeServices.defineHidPage(uniqueId, page.c_str(), isInput);
}

void NativeDefineHidPageDetect(QVScriptCall& call) {
  if (!CountIs(call, 6, "defineHidPageDetect(uniqueId,pageName,type,offset,size,value);")) return;
  const int uniqueId = call.Int(0, -1);
  const std::string page = call.Text(1);
  const std::string type = call.Text(2);
  const int offset = call.Int(3, -1);
  const int size = call.Int(4, -1);
  const int value = call.Int(5, -1);
  if (ValidSlot(uniqueId) && g_nativeServices.defineHidPageDetect)
    g_nativeServices.defineHidPageDetect(uniqueId, page.c_str(), type.c_str(), offset, size, value);
}

void NativeDefineHidPageAction(QVScriptCall& call) {
  // A minimum, not an exact count: the last four arguments are optional. With seven arguments size
  // is read and min and max stay -1; arguments beyond the tenth are not looked at.
  if (call.Count() < 6) {
    DebugLog("js params error -- should be: "
             "defineHidPageAction(uniqueId,pageName,actionName,deck,type,offset[,size,min,max,"
             "specialTypeName]);");
    return;
  }
  const int uniqueId = call.Int(0, -1);
  const std::string page = call.Text(1);
  const std::string action = call.Text(2);
  const int deck = call.Int(3, -1);
  const std::string type = call.Text(4);
  const int offset = call.Int(5, -1);
  const int size = call.Int(6, -1);
  const int min = call.Int(7, -1);
  const int max = call.Int(8, -1);
  // Keeps an absent tenth argument, passed on as null, apart from one given as an empty text.
  const bool special = call.Count() > 9;
  const std::string specialType = special ? call.Text(9) : std::string();
  if (deck > 3 || !ValidSlot(uniqueId) || !g_nativeServices.defineHidPageAction) return;
  g_nativeServices.defineHidPageAction(uniqueId, page.c_str(), action.c_str(), deck, type.c_str(), offset,
                                 size, min, max, special ? specialType.c_str() : nullptr);
}

void NativeCallHidPageAction(QVScriptCall& call) {
  if (!CountIs(call, 4, "callHidPageAction(uniqueId,actionName,deck,value);")) return;
  const int uniqueId = call.Int(0, -1);
  const std::string action = call.Text(1);
  const int deck = call.Int(2, -1);
  // Text that is no number gives the default too, never a NaN.
  const double number = call.Number(3, 0.0);
  const float value = std::isnan(number) ? 0.0f : static_cast<float>(number);
  if (deck > 3 || !ValidSlot(uniqueId) || !g_nativeServices.callHidPageAction) return;
  g_nativeServices.callHidPageAction(uniqueId, action.c_str(), deck, value);
}

// Shared body of the two id lookups, which differ only in find. Extra arguments are ignored.
void NativeGroupOrControlId(QVScriptCall& call, int (*find)(const char*)) {
  if (call.Count() == 0) {
    call.Stop();
    return;
  }
  call.ReturnInt(find(call.Text(0).c_str()));
}

void NativeGetGroupId(QVScriptCall& call) { NativeGroupOrControlId(call, &FindSkinGroupId); }
void NativeGetControlId(QVScriptCall& call) { NativeGroupOrControlId(call, &FindSkinControlId); }

// One native as the script sees it. arity is the declared count only; the native checks the real
// one itself, so getValue declares 1 yet reads up to three.
struct TNativeRow {
  const char* name;
  QVScriptNative native;
  int arity;
};

constexpr TNativeRow kControllerNatives[] = {
    {"call", &NativeCall, 1},
    {"debug", &NativeDebug, 1},
    {"sendMidi", &NativeSendMidi, 5},
    {"sendMidiSysEx", &NativeSendMidiSysEx, 3},
    {"sendHid", &NativeSendHid, 3},
    {"getValue", &NativeGetValue, 1},
    {"getValueUTF16", &NativeGetValueUtf16, 1},
    {"callSendAllNotifications", &NativeCallSendAllNotifications, 2},
    {"defineHidPage", &NativeDefineHidPage, 3},
    {"defineHidPageDetect", &NativeDefineHidPageDetect, 6},
    {"defineHidPageAction", &NativeDefineHidPageAction, 6},
    {"callHidPageAction", &NativeCallHidPageAction, 4},
};

constexpr TNativeRow kSkinNatives[] = {
    {"call", &NativeCall, 1},
    {"debug", &NativeDebug, 1},
    {"getValue", &NativeGetValue, 1},
    {"getGroupId", &NativeGetGroupId, 1},
    {"getControlId", &NativeGetControlId, 1},
};

// N comes from the table itself, so a new row needs no count kept in step. The first failure ends
// the loop, and rows already defined are not taken back.
template <size_t N>
bool DefineRows(QVScriptGlobal& global, const TNativeRow (&rows)[N]) {
  for (const TNativeRow& row : rows) {
    if (!global.DefineNative(row.name, row.native, row.arity, nullptr)) return false;
  }
  return true;
}

}  // namespace

// Copies the struct, so the caller's may go away afterwards. Null returns every service to unset.
void SetScriptNativeServices(const TScriptNativeServices* services) {
  g_nativeServices = services ? *services : TScriptNativeServices{};
}

bool DefineControllerNatives(QVScriptGlobal& global) { return DefineRows(global, kControllerNatives); }

bool DefineSkinNatives(QVScriptGlobal& global) { return DefineRows(global, kSkinNatives); }

// With the cap of 1000, -5 gives 0, 250 stays 250 and 5000 gives 1000.
int ClampScriptSleepMs(int ms) {
  if (ms < 0) return 0;
  return ms > kScriptSleepCapMs ? kScriptSleepCapMs : ms;
}
