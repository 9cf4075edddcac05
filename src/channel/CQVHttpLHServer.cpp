/*
 * Answers HTTP command requests and turns the accepted ones into requests for the GUI thread.
 * HandleRequest passes the request text and path to AnswerLHServerRequest, which splits the path
 * into a command and parameters, checks headers and token, and then lets ExecuteLHServerCommand
 * and ExecuteMailslot post the work. These steps append to one answer string, which goes back as
 * the body. The checks have to run before the command, because they also take the token out of the
 * parameter list. IsStopRequest uses the same splitting and checks but posts nothing.
 */
#include "channel/CQVHttpLHServer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "channel/ChannelCoresValues.h"
#include "channel/GuiSyncQueue.h"
#include "channel/LHUrlText.h"
#include "common/DebugLog.h"

namespace {

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The value of header field name (case-insensitive, at the start of a line),
// blanks trimmed; *found 0 when the field is absent.
std::string HeaderField(const char* header, const char* name, int* found) {
  *found = 0;
  const std::string text = header ? header : "";
  const std::string wanted = Lower(name) + ":";
  // The search starts behind the first line break, so the request line itself is not taken for a
  // field. The first matching row wins.
  std::size_t line = text.find('\n');
  while (line != std::string::npos) {
    const std::size_t start = line + 1;
    const std::size_t end = text.find('\n', start);
    const std::string row = text.substr(start, end == std::string::npos ? end : end - start);
    // The colon is part of the wanted text, so "Host" does not match a row "Hostname: x". A row
    // that is too short gives a shorter substr and does not match.
    if (Lower(row.substr(0, wanted.size())) == wanted) {
      *found = 1;
      std::string value = row.substr(wanted.size());
      const std::size_t first = value.find_first_not_of(" \t");
      // Rows are split at '\n' only, so the '\r' of the line ending is still there; left in,
      // "localhost\r" would fail the host test.
      const std::size_t last = value.find_last_not_of(" \t\r");
      return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    }
    line = end;
  }
  return std::string();
}

// Takes a Host value with or without a port and compares the name as a whole: "LOCALHOST:8080"
// gives 1, while "localhost.example", "localhost:80x" and an empty text give 0.
int IsLoopbackHost(std::string host) {
  host = Lower(host);
  // An IPv6 address has colons of its own, so the bracketed form is cut at ']' and the port is
  // looked for behind it: "[::1]:8080" leaves ":8080" as rest.
  if (!host.empty() && host[0] == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos) return 0;
    const std::string rest = host.substr(close + 1);
    if (!rest.empty() && (rest[0] != ':' || rest.find_first_not_of("0123456789", 1) != std::string::npos))
      return 0;
    return host.substr(0, close + 1) == "[::1]";
  }
  const std::size_t colon = host.find(':');
  if (colon != std::string::npos) {
    if (host.find_first_not_of("0123456789", colon + 1) != std::string::npos) return 0;
    host.resize(colon);
  }
  return host == "127.0.0.1" || host == "localhost";
}

// A refusal reason, or null when a local program (not a web page) may send it.
const char* RefusalReason(const char* header) {
  // For Origin and Referer presence counts, not content: even an empty value refuses the request.
  // A request without a Host field passes the last test.
  int found = 0;
  HeaderField(header, "Origin", &found);
  if (found) return "Origin header";
  HeaderField(header, "Referer", &found);
  if (found) return "Referer header";
  const std::string host = HeaderField(header, "Host", &found);
  if (found && !IsLoopbackHost(host)) return "Host not local";
  return nullptr;
}

// The length of b sets the number of rounds, and bytes missing from a count as 0. Unequal lengths
// set diff from the start, so "abcd" against "abc" fails although the three compared bytes agree.
int TokensMatch(const std::string& a, const std::string& b) {
  // Length-independent of where the first difference lies.
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < b.size(); ++i)
    diff |= static_cast<unsigned>(static_cast<unsigned char>(i < a.size() ? a[i] : 0) ^
                                  static_cast<unsigned char>(b[i]));
  return diff == 0;
}

// Each end is handled on its own, so one unpaired quote is removed too. The second empty test
// matters for a value that is a single quote: the first line has emptied it, and back() on an
// empty string is undefined.
std::string Unquote(std::string value) {
  if (!value.empty() && value.front() == '"') value.erase(0, 1);
  if (!value.empty() && value.back() == '"') value.pop_back();
  return value;
}

// Compares exactly, so the names in the list must be lower-cased before. With duplicates the first
// one wins. The pointer leads into the vector and holds only while that is unchanged.
const TLHServerParameter* Find(const std::vector<TLHServerParameter>& parameters,
                               const char* name) {
  for (const TLHServerParameter& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}

// An absent parameter and one with an empty value look the same here; use Find where the
// difference matters.
std::string Value(const std::vector<TLHServerParameter>& parameters, const char* name) {
  const TLHServerParameter* p = Find(parameters, name);
  return p ? p->value : std::string();
}

// Reads leading digits and ignores what follows: "12abc" gives 12, and text without a number gives
// 0. The limits matter where long is wider than int, so that a huge value ends at INT_MAX or
// INT_MIN instead of wrapping.
int Number(const std::string& text) {
  const long v = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::max<long>(std::min<long>(v, INT_MAX), INT_MIN));
}

// The one way from this server to the GUI queue. Callers pass -1 for a number their command does
// not use.
int Post(int group, int value, int count, int index, const std::string& command,
         const std::string& zone, const std::string& text1 = std::string(),
         const std::string& text2 = std::string(), TGuiSyncPayload* payload = nullptr) {
  return GuiSyncActionPostRequest(1, group, value, count, index, command.c_str(), zone.c_str(),
                                  text1.c_str(), text2.c_str(), payload);
}

constexpr char kValueMissing[] =
    "error - please specify FunctionName, Cmd, Channel, Value parameters";

// Expects lower-cased parameter names. The blocks test the function name one after another and at
// most one of them matches; a name that matches none posts nothing, adds nothing to the answer and
// gives 1.
int ExecuteMailslot(const std::vector<TLHServerParameter>& ps, const std::string& command,
                    std::string& answer) {
  const std::string function = Lower(Value(ps, "functionname"));
  const std::string channel = Value(ps, "channel");
  int result = 1;
  if (function == "application") {
    Post(kGuiSyncApplication, -1, -1, -1, command, Value(ps, "filename"));
    answer += "OK (application)";
  }
  if (function == "playercontrol") {
    const TLHServerParameter* number = nullptr;
    // The order of this list decides, not the order in the request: "volume=10&value=5" posts 5.
    for (const char* name : {"value", "volume", "tempo", "pitch", "balance"})
      if (!number) number = Find(ps, name);
    if (number) {
      Post(kGuiSyncPlayerControl, Number(number->value), -1, -1, command, channel);
      answer += "OK (player control)";
    } else {
      answer += kValueMissing;
      result = 0;
    }
  }
  if (function == "semiautomatic") {
    const TLHServerParameter* fade = Find(ps, "fade");
    const TLHServerParameter* steps = Find(ps, "steps");
    const TLHServerParameter* now = Find(ps, "playimmediately");
    // Fade goes before Steps when both are given; without either the count is 0.
    const int count = fade ? Number(fade->value) : steps ? Number(steps->value) : 0;
    int index = 0;
    // "yes" in any case gives 1, and other text is read as a number, so "no" gives 0.
    if (now) index = Lower(now->value) == "yes" ? 1 : Number(now->value);
    Post(kGuiSyncSemiAutomatic, Number(Value(ps, "index")), count, index, command, channel,
         Value(ps, "uid"), Value(ps, "backgroundclipfilename"));
    answer += "OK (semi automatic)";
  }
  if (function == "tracklist") {
    const TLHServerParameter* clear = Find(ps, "clear");
    const TLHServerParameter* aux = Find(ps, "aux");
    if (!clear) {
      const char* text =
          "error - please specify FunctionName, Cmd, Channel, Clear, Aux parameters (Clear is "
          "missing !!!)";
      answer += text;
      DebugLog("%s -- TrackList", text);
    }
    if (!aux) {
      const char* text =
          "error - please specify FunctionName, Cmd, Channel, Clear, Aux parameters (Aux is "
          "missing !!!)";
      answer += text;
      DebugLog("%s -- TrackList", text);
    }
    // The request is posted even when a parameter is missing: an absent Clear then counts as 1 and
    // an absent Aux as 0. A Clear that is present gives 1 only for "yes", in any case.
    const int clearValue = clear ? (Lower(clear->value) == "yes" ? 1 : 0) : 1;
    int auxValue = aux ? Number(aux->value) : 0;
    if (auxValue == -1) auxValue = 0;
    Post(kGuiSyncTrackList, clearValue, auxValue, -1, command, channel);
    answer += "OK (track list)";
  }
  if (function == "mediacliplist") {
    Post(kGuiSyncMediaClipList, -1, -1, -1, command, channel);
    answer += "OK (mediaclip list)";
  }
  if (function == "musicprofiles") {
    Post(kGuiSyncMusicProfiles, -1, -1, -1, command, channel);
    answer += "OK (musicprofiles list)";
  }
  if (function == "mixercontrol") {
    if (const TLHServerParameter* value = Find(ps, "value")) {
      Post(kGuiSyncMixerControl, Number(value->value), -1, -1, command, channel);
      answer += "OK (mixer control)";
    } else {
      answer += kValueMissing;
      result = 0;
    }
  }
  if (function == "audiocontrol") {
    // The parameter of each routing value in the block's order; decks C and
    // D have none and stay 0; the last value is the flag.
    static const char* const kPlaces[kRoutingValueCount] = {
        "indecka",  "indeckb",  nullptr,  nullptr,  "inmicrophone", "outdecka",
        "outdeckb", nullptr,    nullptr,  "outheadphones", "outsamplermic", "outzone2",
        "outzone3", "outzone4", "outzone5", "disablecrossfaderandvolumes"};
    // All named parameters have to be present before the payload is allocated, so an incomplete
    // request posts no partial routing. An empty value passes this test and becomes 0 below.
    int all = 1;
    for (const char* name : kPlaces) all = all && (!name || Find(ps, name));
    if (all) {
      auto* payload = new TGuiSyncPayload();
      // The loop stops one short because the last place is a yes/no flag, not a routing number. A
      // new name must therefore go in before the flag, in step with the order of FValues.
      for (int i = 0; i < kRoutingValueCount - 1; ++i)
        payload->routing.FValues[i] =
            kPlaces[i] ? std::clamp(Number(Value(ps, kPlaces[i])), 0, kGuiSyncRoutingMax) : 0;
      payload->routing.FValues[kRoutingValueCount - 1] =
          IsTrueText(Value(ps, kPlaces[kRoutingValueCount - 1]));
      Post(kGuiSyncAudioControl, -1, -1, -1, command, channel, "", "", payload);
      answer += "OK (audio control)";
    } else {
      answer +=
          "error - please specify InDeckA,InDeckB,InMicrophone,OutDeckA,OutDeckB,OutHeadphones,"
          "OutSamplerMic,OutZone2..5,DisableCrossfaderAndVolumes parameters";
      result = 0;
    }
  }
  if (function == "marketing") {
    const TLHServerParameter* duration = Find(ps, "duration");
    int flags = 0;
    // The bits are combined and posted in the index slot: readpages with playnow gives 1 | 0x20 =
    // 33.
    static const struct {
      const char* name;
      int bit;
    } kFlags[] = {{"readpages", 1}, {"readspecialpage", 2}, {"readtickers", 4}, {"clear", 8},
                  {"playnow", 0x20}};
    for (const auto& flag : kFlags)
      if (IsTrueText(Value(ps, flag.name))) flags |= flag.bit;
    Post(kGuiSyncMarketing, duration ? Number(duration->value) : -1,
         Number(Value(ps, "aux")), flags, command, Value(ps, "clipfilename"));
    answer += "OK (marketing control)";
  }
  return result;
}

}  // namespace

// Stops the server while this object is still whole: the worker thread calls HandleRequest, and
// once this destructor has finished the override could no longer be reached.
CQVHttpLHServer::~CQVHttpLHServer() { Stop(); }

// Takes its arguments by value because it lower-cases the path and the names; the values keep
// their case, which file names need.
int ExecuteLHServerCommand(std::string commandPath, std::vector<TLHServerParameter> parameters,
                           std::string& answer) {
  commandPath = Lower(commandPath);
  for (TLHServerParameter& p : parameters) p.name = Lower(p.name);
  if (commandPath == "/playnow") {
    if (parameters.empty()) {
      answer += "error - please specify the file as the first paramenter (eg./playnow?file=filename.ext)";
      return 1;
    }
    // Only a file under the configured media folders is taken; the GUI
    // thread loads it like every other remote command.
    const std::string& file = parameters[0].value;
    if (!IsInsideMediaRoots(file)) {
      DebugLog("/playnow refused: '%s' is not a file under the media folders", file.c_str());
      answer += "error - the file is not available";
      return 0;
    }
    auto* payload = new TGuiSyncPayload();
    payload->path = file;
    if (!Post(kGuiSyncPlayFile, -1, -1, -1, "PlayFile", "", "", "", payload)) {
      answer += "error - too many requests waiting";
      return 0;
    }
    answer += "OK (playing file '" + file + "')";
    return 1;
  }
  // FunctionName is required together with one of Command, Cmd or Reply. This comes before the
  // path test, so an unknown path without them gets the message about parameters.
  const int hasCommand = Find(parameters, "command") || Find(parameters, "cmd");
  if (!Find(parameters, "functionname") || !(hasCommand || Find(parameters, "reply"))) {
    answer += "error - please specify at least FunctionName and Cmd parameters";
    return 0;
  }
  if (commandPath != "/mailslot") {
    answer += "ERROR (function/command not available)";
    return 0;
  }
  // This reply needs no action: nothing is posted and the answer stays as it is.
  if (Lower(Value(parameters, "reply")) == "registered") return 1;
  // Command goes before Cmd when both are sent, even if its value is empty.
  const std::string command =
      Find(parameters, "command") ? Value(parameters, "command") : Value(parameters, "cmd");
  return ExecuteMailslot(parameters, command, answer);
}

namespace {

// A request path in decoded pieces: parameters keep the order and the spelling in which they were
// sent.
struct TLHServerRequest {
  std::string commandPath;
  std::vector<TLHServerParameter> parameters;
};

// Splits on the raw separators first, so that an encoded '&', '=' or '?'
// stays inside its value.
TLHServerRequest SplitRequestPath(const std::string& raw) {
  TLHServerRequest request;
  const std::size_t question = raw.find('?');
  // Without a '?' the position is npos, and substr then takes the whole text.
  request.commandPath = LHUrlDecode(raw.substr(0, question));
  if (question == std::string::npos) return request;
  std::size_t from = question + 1;
  // The test uses <= so that an empty last piece still counts: "/playnow?" gives one parameter
  // with an empty name, "/playnow" gives none. Parameters beyond the sixteenth are dropped, and a
  // token among them is not seen.
  while (from <= raw.size() && request.parameters.size() < CQVHttpLHServer::kMaxParameters) {
    std::size_t to = raw.find('&', from);
    if (to == std::string::npos) to = raw.size();
    std::string piece = raw.substr(from, to - from);
    // Only the first '=' separates, so "a=b=c" gives the value "b=c". A piece without '=' becomes
    // a name with an empty value.
    const std::size_t equals = piece.find('=');
    TLHServerParameter p;
    p.name = LHUrlDecode(piece.substr(0, equals));
    if (equals != std::string::npos) p.value = Unquote(LHUrlDecode(piece.substr(equals + 1)));
    // The limit counts bytes after decoding, so an encoded character does not use up three.
    if (p.name.size() > CQVHttpLHServer::kMaxParameterLength)
      p.name.resize(CQVHttpLHServer::kMaxParameterLength);
    if (p.value.size() > CQVHttpLHServer::kMaxParameterLength)
      p.value.resize(CQVHttpLHServer::kMaxParameterLength);
    request.parameters.push_back(std::move(p));
    from = to + 1;
  }
  return request;
}

// Why the request is refused (a web page's, a foreign host's, or without
// the shared token when one is configured), or null. The token parameter is
// taken out either way.
const char* RequestRefusal(const char* header, std::vector<TLHServerParameter>& parameters) {
  if (const char* reason = RefusalReason(header)) return reason;
  std::string given;
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    if (Lower(it->name) == "token") {
      given = it->value;
      // The erase makes the iterator invalid, so the loop must end here. Only the first token is
      // taken out; a second one stays as an ordinary parameter.
      parameters.erase(it);
      break;
    }
  }
  // With no token configured the given one is ignored. Otherwise a request without a token
  // compares as an empty text and fails on its length.
  const std::string token = GetChannelCoresValues().sharedToken;
  if (!token.empty() && !TokensMatch(given, token)) return "without the shared token";
  return nullptr;
}

}  // namespace

std::string AnswerLHServerRequest(const char* header, const char* path, int kind, int* status) {
  *status = 200;
  const std::string raw = path ? path : "";
  // Splitting comes before the checks because the token is one of the parameters.
  TLHServerRequest request = SplitRequestPath(raw);
  if (const char* reason = RequestRefusal(header, request.parameters)) {
    DebugLog("command server: request refused (%s)", reason);
    *status = 403;
    return "ERROR (request refused)";
  }
  std::string answer = LHUrlDecode(raw) + "\n<br/>\n";
  if (kind == CQVHttpSimpleServer::kRequestOther) {
    answer += "ERROR (no http get/post data available)";
    return answer;
  }
  // The result is not used: a command that fails is reported in the text, and the status stays
  // 200.
  ExecuteLHServerCommand(request.commandPath, std::move(request.parameters), answer);
  return answer;
}

// The path is compared with its case, unlike the commands, which are lower-cased first. It is
// tested before the checks, so ordinary commands do not leave a "stop refused" line in the log.
int CQVHttpLHServer::IsStopRequest(const char* path) {
  TLHServerRequest request = SplitRequestPath(path ? path : "");
  if (request.commandPath != "/stopServer") return 0;
  if (const char* reason = RequestRefusal(GetRequestText(), request.parameters)) {
    DebugLog("command server: stop refused (%s)", reason);
    return 0;
  }
  return 1;
}

void CQVHttpLHServer::HandleRequest(const char* path, int kind) {
  int status = 200;
  // The body is built before the header because the header states its length in bytes.
  const std::string body = AnswerLHServerRequest(GetRequestText(), path, kind, &status);
  // Plain text, never sniffed: the echo of the client's path cannot become
  // markup in a browser.
  const std::string header = std::string(status == 200 ? "HTTP/1.0 200 OK\r\n"
                                                       : "HTTP/1.0 403 Forbidden\r\n") +
                             "Content-Type: text/plain; charset=UTF-8\r\n"
                             "X-Content-Type-Options: nosniff\r\n"
                             "Cache-Control: no-cache, must-revalidate\r\n"
                             "Content-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
  // The header ends in the blank line that separates it from the body, so it has to be sent first.
  SendData(header.data(), static_cast<int>(header.size()));
  SendData(body.data(), static_cast<int>(body.size()));
}
