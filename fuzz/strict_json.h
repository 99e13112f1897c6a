/*
 * Checks one JSON text in a single left-to-right pass by recursive descent and builds nothing. The
 * methods share one position: value() picks a rule from the next character, object() and array()
 * call it again for what they hold, and end() confirms that only blanks are left. A rule that
 * succeeds leaves the position just past what it read. Nothing rewinds, so callers pass a failure
 * straight up and the reader is not used again.
 */
#pragma once
// A strict reader of one JSON text (RFC 8259) for the encoder target: true
// when `text` is exactly one value with white space around it, every string
// valid UTF-8 without a raw control character and with only the escapes that
// JSON has.

#include <cstddef>
#include <string_view>

#include "text/unicode_text.h"

class StrictJson {
 public:
  static bool isValid(std::string_view text) {
    StrictJson reader(text);
    return reader.value() && reader.end();
  }

 private:
  explicit StrictJson(std::string_view text) : text_(text) {}

  void blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool end() {
    blanks();
    return at_ == text_.size();
  }

  // Here false need not mean invalid text: the callers also use it to ask whether a comma or
  // closing bracket comes next, and only blanks are consumed then.
  bool take(char c) {
    blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  // Needs no check of what follows the word: in "truex" the x is left over, and end() or the next
  // take() rejects it.
  bool literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool value() {
    blanks();
    if (at_ >= text_.size()) return false;
    switch (text_[at_]) {
      case '{':
        return object();
      case '[':
        return array();
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  bool object() {
    ++at_;
    if (take('}')) return true;
    do {
      // string() does not skip blanks itself, and after a comma it must find a quote, so {"a":1,}
      // fails here.
      blanks();
      if (!string() || !take(':') || !value()) return false;
    } while (take(','));
    return take('}');
  }

  bool array() {
    ++at_;
    if (take(']')) return true;
    do {
      if (!value()) return false;
    } while (take(','));
    return take(']');
  }

  bool digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  bool number() {
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    if (!digits()) return false;
    if (at_ < text_.size() && text_[at_] == '.' && (++at_, !digits())) return false;
    return true;
  }

  bool string() {
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    ++at_;
    while (at_ < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++at_ >= text_.size()) return false;
        const char escape = text_[at_++];
        if (escape == 'u') {
          for (int i = 0; i < 4; ++i, ++at_) {
            if (at_ >= text_.size() || !isHexDigit(text_[at_])) return false;
          }
        } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
          return false;
        }
        continue;
      }
      std::size_t length = 0;
      // The decoded replacement character alone is ambiguous: it marks malformed bytes but may
      // also be written in the text, so the raw bytes decide.
      if (codePointAt(text_, at_, length) == kReplacementCharacter &&
          text_.substr(at_, 3) != "\xEF\xBF\xBD") {
        return false;
      }
      at_ += length;
    }
    return false;
  }

  static bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  std::string_view text_;
  std::size_t at_ = 0;
};
