// Serves one file from memory over HTTPS on loopback, for bench/answer: the
// fastest fetch there can be, so that the client's time is put against the
// network and TLS floor rather than against a server's own work. Every GET
// gets 200 and the file; the request is not checked. Prints "port N" once
// listening; ends with SIGTERM.
#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: answer_server CERT KEY ANSWER_FILE\n";
    return 2;
  }
  std::ifstream in(argv[3], std::ios::binary);
  const std::string answer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && !in) {
    std::cerr << "answer_server: cannot read " << argv[3] << "\n";
    return 1;
  }
  httplib::SSLServer server(argv[1], argv[2]);
  if (!server.is_valid()) {
    std::cerr << "answer_server: bad certificate or key\n";
    return 1;
  }
  server.Get(".*", [&answer](const httplib::Request&, httplib::Response& res) {
    // Handed out a piece at a time from the one copy, never copied whole.
    res.set_content_provider(answer.size(), "application/json",
                             [&answer](size_t offset, size_t length, httplib::DataSink& sink) {
                               constexpr size_t kPiece = 1 << 20;
                               return sink.write(answer.data() + offset, std::min(length, kPiece));
                             });
  });
  int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::cerr << "answer_server: cannot listen on 127.0.0.1\n";
    return 1;
  }
  std::cout << "port " << port << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}
