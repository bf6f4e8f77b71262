#include "pkg/core/response.h"

#include <memory>
#include <optional>

#include "pkg/core/messages.h"
#include "pkg/json/document.h"
#include "pkg/json/json.h"

namespace qelvo::core {

namespace {

std::string_view KindName(json::Kind kind) {
  switch (kind) {
    case json::Kind::kNull: return "null";
    case json::Kind::kBool: return "bool";
    case json::Kind::kInt:
    case json::Kind::kDouble: return "number";
    case json::Kind::kString: return "string";
    case json::Kind::kArray: return "array";
    case json::Kind::kObject: return "object";
  }
  return "value";
}

std::string_view KindName(const json::Value& v) { return KindName(v.kind()); }

// Fills a text field from the member of doc named key. A missing member or a
// null leaves the field empty; another kind is a decoding error.
Status DecodeText(const json::Value& doc, std::string_view key, std::string* field) {
  const json::Value* member = doc.find(key);
  if (member == nullptr || member->is_null()) return Status::Ok();
  if (!member->is_string()) {
    return Error(messages::CannotUnmarshal(KindName(*member), "ResponseError." + std::string(key) + " of type string"));
  }
  *field = member->as_string();
  return Status::Ok();
}

std::string EncodeText(const std::string& text) {
  auto encoded = json::Encode(json::Value(text));
  return encoded.ok() ? encoded.value() : "\"\"";
}

const std::string& BodyOf(const HttpResponse& response) {
  static const std::string kEmpty;
  return response.Body ? *response.Body : kEmpty;
}

}  // namespace

std::string ResponseError::Error() const {
  auto returnObj = json::Encode(ReturnObj);
  if (!returnObj.ok()) return "";
  return "{\"statusCode\":" + EncodeText(StatusCode) + ",\"requestId\":" + EncodeText(RequestId) +
         ",\"returnObj\":" + returnObj.value() + ",\"code\":" + EncodeText(Code) +
         ",\"message\":" + EncodeText(Message) + ",\"gwxErrCode\":" + EncodeText(GwxErrCode) +
         ",\"error\":" + EncodeText(Error_) + "}";
}

Result<ResponseError> DecodeResponseError(std::string_view body) {
  auto doc = json::DecodeFirst(body);
  if (!doc.ok()) return doc.error();
  ResponseError e;
  if (doc->is_null()) return e;
  if (!doc->is_object()) return Error(messages::CannotUnmarshal(KindName(*doc), "ResponseError"));
  const std::pair<std::string_view, std::string*> fields[] = {
      {"statusCode", &e.StatusCode}, {"requestId", &e.RequestId},   {"code", &e.Code},
      {"message", &e.Message},       {"gwxErrCode", &e.GwxErrCode}, {"error", &e.Error_}};
  for (const auto& [key, field] : fields) {
    if (Status st = DecodeText(*doc, key, field); !st.ok()) return st.error();
  }
  if (const json::Value* returnObj = doc->find("returnObj")) e.ReturnObj = *returnObj;
  return e;
}

Status Response::Parse(json::Value& dest) const {
  const std::string& body = BodyOf(Response);
  if (Response.StatusCode < 200 || Response.StatusCode > 299) {
    auto e = DecodeResponseError(body);
    if (!e.ok()) return e.error();
    std::string text = e->Error();
    return Error::WithDetail(std::move(text), std::make_shared<ResponseError>(std::move(e).value()));
  }
  auto value = json::DecodeFirst(body);
  if (!value.ok()) return value.error();
  if (!value->is_null()) dest = std::move(value).value();
  return Status::Ok();
}

Status Response::Parse(json::Object& dest) const {
  json::Value value;
  if (Status st = Parse(value); !st.ok()) return st;
  if (value.is_null()) return Status::Ok();
  if (!value.is_object()) return Error(messages::CannotUnmarshal(KindName(value), "map"));
  dest = std::move(value.as_object());
  return Status::Ok();
}

Result<json::Document> Response::TakeDocument() {
  if (Response.StatusCode < 200 || Response.StatusCode > 299) {
    json::Value unused;
    return Parse(unused).error();
  }
  std::string body = Response.Body ? std::move(*Response.Body) : std::string();
  Response.Body = std::string();
  std::optional<json::Document> decoded;
  if (Response.Decoded) decoded = Response.Decoded->Take(body);
  Result<json::Document> doc = decoded ? Result<json::Document>(std::move(*decoded))
                                       : json::Document::DecodeFirst(std::move(body));
  if (!doc.ok()) return doc.error();
  json::Kind kind = doc->root().kind();
  if (kind == json::Kind::kNull) return json::Document::FromValue(json::Object());
  if (kind != json::Kind::kObject) return Error(messages::CannotUnmarshal(KindName(kind), "map"));
  return doc;
}

}  // namespace qelvo::core
