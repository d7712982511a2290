#pragma once

class QLineEdit;

// Makes a text box a single-line field of the program's files:
// - whatever comes in (pasted, dropped, typed through an input method) has each line
//   break (CR LF, CR or LF) and every other control character turned into a space as
//   it comes in, so the field can never hold a character that would split the record
//   across lines of its file; the cursor stays right after what came in;
// - the field takes text of any length (Qt would cut it at 32,767 characters).
// Every text box and editable list of the program goes through this.
void makeSingleLineField(QLineEdit* field);
