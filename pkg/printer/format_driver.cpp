// Prints the JSON on standard input in the format named by the first
// argument, so that programs other than ours can read the output back:
// formats_test.py checks it with Python's csv, json and a YAML parser.
// "--value" prints through the Value path instead of the document's.
#include <iostream>
#include <iterator>
#include <string>

#include "pkg/json/document.h"
#include "pkg/printer/printer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: format_driver FORMAT [--value] < answer.json\n";
    return 2;
  }
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  auto document = qelvo::json::Document::DecodeFirst(std::move(text));
  if (!document.ok()) {
    std::cerr << document.error().message() << "\n";
    return 2;
  }
  qelvo::printer::Printer printer(argv[1], std::cout);
  printer.SetTerminal(false);
  bool by_value = argc > 2 && std::string(argv[2]) == "--value";
  qelvo::Status printed =
      by_value ? printer.PrintValue(document->root().ToValue()) : printer.PrintValue(document->root());
  if (!printed.ok()) {
    std::cerr << printed.error().message() << "\n";
    return 1;
  }
  return 0;
}
