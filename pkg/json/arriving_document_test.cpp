#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pkg/json/arriving_text.h"
#include "pkg/json/document.h"
#include "pkg/json/json.h"

namespace qelvo::json {
namespace {

// Feeds text chunk bytes at a time to a reader on another thread, into a
// buffer that never moves, as the transport does, each chunk only once the
// reader has read all before it and waits, so that it meets every edge;
// stops after arrive bytes (all by default), then ends the text, whole
// only when all of it came.
std::optional<Document> ReadWhileArriving(const std::string& text, size_t chunk, size_t arrive = std::string::npos) {
  std::string buffer;
  buffer.reserve(text.size());
  ArrivingText arriving(buffer.data());
  ArrivingDocument reading(arriving, text.size());
  std::thread reader([&] { reading.Read(); });
  size_t stop = std::min(arrive, text.size());
  bool reading_on = true;
  for (size_t at = 0; at < stop; at += chunk) {
    reading_on = reading_on && arriving.WaitForReader();
    buffer.append(text, at, std::min(chunk, stop - at));
    arriving.Arrived(buffer.size());
  }
  arriving.End(buffer.size(), buffer.size() == text.size());
  reader.join();
  return reading.Take(buffer);
}

std::string Digits(size_t n) {
  std::string digits;
  for (size_t i = 0; i < n; ++i) digits += static_cast<char>('1' + i % 9);
  return digits;
}

const size_t kChunks[] = {1, 2, 3, 5, 16, 17, 64, 100000};

// Texts the document's parser takes: read while they arrive, in chunks of
// every size, each gives the document DecodeFirst gives.
TEST(ArrivingDocument, ReadsWhatDecodeFirstReads) {
  const std::string deep = std::string(200, '[') + "1" + std::string(200, ']');
  const std::string texts[] = {
      R"({"a":1,"b":[true,false,null],"c":"x","d":-0.5e-3,"e":{}})",
      R"(  [ 1 , "two" , { "k" : [ ] } , null ]  )",
      R"({"esc":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00","lone":"\ud800x","ctl":"\u0001"})",
      R"({"cjk":"数据库实例-000001，每日凌晨备份","emoji":"😀","mixed":"a中b文c"})",
      "{\"long\":\"" + std::string(300, 'p') + "\",\"cjk\":\"" + std::string(60, 'x') + "云主机云主机云主机\"}",
      "[0." + Digits(400) + ",-" + Digits(15) + ",1e21,12345678901234567890]",
      R"({"a":1,"a":2,"b":{"z":1,"y":2,"x":3}})",
      R"({"a":1} trailing)",
      "[" + std::string(40, ' ') + "true" + std::string(40, '\n') + "]",
      deep,
      "[]",
      "{}",
  };
  for (const std::string& text : texts) {
    auto whole = Document::DecodeFirst(text);
    ASSERT_TRUE(whole.ok()) << text;
    for (size_t chunk : kChunks) {
      std::optional<Document> read = ReadWhileArriving(text, chunk);
      ASSERT_TRUE(read.has_value()) << "chunk " << chunk << ": " << text;
      EXPECT_EQ(read->root().ToValue(), whole->root().ToValue()) << "chunk " << chunk << ": " << text;
      EXPECT_EQ(Encode(read->root()), Encode(whole->root())) << "chunk " << chunk << ": " << text;
      EXPECT_EQ(read->text_size(), text.size());
    }
  }
}

// What the parser does not take whole is left to DecodeFirst, which reads
// it (or words its error) as it always has.
TEST(ArrivingDocument, LeavesToDecodeFirstWhatItDoesNotTake) {
  const std::string texts[] = {
      "",      "   ",           "\"scalar\"",        "123",          "{\"a\":", "{\"a\":1",   "[1,]",
      "[1 2]", "{\"a\" 1}",     "[\"\x80\"]",        "[\"\\u12\"]",  "[1e400]", "[tru]",      "[\"a",
      "[\"\\", "[\"x\\u00e9\\", "{\"a\":\"\\ud83d\\", "[-]",         "[01]",    "{\"a\":1,}",
  };
  for (const std::string& text : texts) {
    for (size_t chunk : kChunks) {
      EXPECT_FALSE(ReadWhileArriving(text, chunk).has_value()) << "chunk " << chunk << ": " << text;
    }
  }
}

// A text that stops short (the connection broke) ends the reading at
// once, at whatever point it stopped, and gives nothing.
TEST(ArrivingDocument, AnUnfinishedTextGivesNothing) {
  std::string text = R"({"results":[)";
  for (int i = 0; i < 50; ++i) text += R"({"name":"数据-)" + std::to_string(i) + R"(","n":1.5,"ok":true},)";
  text += R"({}],"total":51})";
  for (size_t arrive = 0; arrive < text.size(); arrive += 7) {
    EXPECT_FALSE(ReadWhileArriving(text, 5, arrive).has_value()) << arrive;
  }
  EXPECT_TRUE(ReadWhileArriving(text, 5).has_value());
}

// The document is handed over only with the buffer it was read from: a
// copy of the bytes, or a buffer that moved, is not what the tape
// describes, and stays untouched.
TEST(ArrivingDocument, TakesOnlyTheBufferItRead) {
  std::string text = R"({"a":[1,2,3],"b":"c"})";
  std::string buffer;
  buffer.reserve(text.size());
  ArrivingText arriving(buffer.data());
  ArrivingDocument reading(arriving, text.size());
  std::thread reader([&] { reading.Read(); });
  buffer.append(text);
  arriving.Arrived(buffer.size());
  arriving.End(buffer.size(), true);
  reader.join();

  std::string copy = buffer;
  EXPECT_FALSE(reading.Take(copy).has_value());
  EXPECT_EQ(copy, text);
  std::string longer = buffer + " ";
  EXPECT_FALSE(reading.Take(longer).has_value());
  std::optional<Document> taken = reading.Take(buffer);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(Encode(taken->root()), R"({"a":[1,2,3],"b":"c"})");
  std::string again = text;
  EXPECT_FALSE(reading.Take(again).has_value());
}

}  // namespace
}  // namespace qelvo::json
