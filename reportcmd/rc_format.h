// The formats a report can be turned into.
#pragma once

enum RcFormat { RC_TEXT, RC_CSV, RC_HTML, RC_PDF };
