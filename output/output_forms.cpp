#include "output/output_forms.h"

#include "output/console_output.h"
#include "output/csv_output.h"
#include "output/json_output.h"
#include "output/utf8_output.h"
#include "output/waybar_output.h"
#include "platform/locale_charset.h"

// A form without its case here is an error in every build, not a warning.
#pragma GCC diagnostic error "-Wswitch"

const OutputFormat& outputFormat(OutputForm form) {
  switch (form) {
    case OutputForm::console:
      return kConsoleFormat;
    case OutputForm::utf8:
      return kUtf8Format;
    case OutputForm::json:
      return kJsonFormat;
    case OutputForm::waybar:
      return kWaybarFormat;
    case OutputForm::csv:
      return kCsvFormat;
  }
  // Only a value outside the enumeration comes here.
  return kConsoleFormat;
}

OutputForm chooseOutputForm(const OutputSettings& settings) {
  if (settings.form) return *settings.form;
  return localeCharsetIsUtf8() ? OutputForm::utf8 : OutputForm::console;
}
