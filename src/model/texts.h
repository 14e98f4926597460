#pragma once
// The system's own texts, in one place per language. Console notes, message boxes and the key
// prompt exist in English only; the echo, the report and the closing lines follow the language.

#include <string_view>

namespace tav {

/// Texts that follow the report language. The tables name every member (designated, in this
/// order), so a member added out of order or left out stops the build.
struct LanguageTexts {
  // Selection echo.
  std::string_view selectedNodes;
  std::string_view selectedElements;
  std::string_view none;
  // The closing line after the outputs' own (each output's is in its unit).
  std::string_view finished;
  // Step tables.
  std::string_view stepWord;
  std::string_view momentWord;
  std::string_view displacements;
  std::string_view velocities;
  std::string_view accelerations;
  std::string_view nodeWord;
  std::string_view slopeWord;
  // Peak table.
  std::string_view peaksTitle;
  std::string_view peaksTo;
  std::string_view peaksNoStep;
  std::string_view componentWord;
  std::string_view maximumWord;
  std::string_view minimumWord;
  std::string_view largestAbsoluteWord;
  std::string_view stepColumn;
  std::string_view timeColumn;
  std::string_view notNumberColumn;  ///< shown only when a series met values that are no number
  // Drift table and demand file.
  std::string_view driftTitle;
  std::string_view driftLimit;
  std::string_view storeyWord;
  std::string_view nodesWord;
  std::string_view heightWord;
  std::string_view directionWord;
  std::string_view peakRatioWord;
  std::string_view residualWord;
  std::string_view exceededWord;
  std::string_view yesWord;
  std::string_view noWord;
  std::string_view pseudoAccelerationWord;
  std::string_view periodAxis;
  std::string_view broadenedWord;
  // Pictures: after a count of the curves past the distinct styles.
  std::string_view notToldApart;
};

inline constexpr LanguageTexts kEnglishTexts{
    .selectedNodes = " Selected Nodes:",
    .selectedElements = " Selected Elements:",
    .none = "None",
    .finished = " * TAV finished",
    .stepWord = "Step ",
    .momentWord = "  MOMENT ",
    .displacements = "DISPLACEMENTS",
    .velocities = "VELOCITIES",
    .accelerations = "ACCELERATIONS",
    .nodeWord = "NODE",
    .slopeWord = "SLOPE",
    .peaksTitle = " Peak values of the reported steps ",
    .peaksTo = " to ",
    .peaksNoStep = " No step was reported.",
    .componentWord = "COMP",
    .maximumWord = "MAXIMUM",
    .minimumWord = "MINIMUM",
    .largestAbsoluteWord = "LARGEST ABS.",
    .stepColumn = "STEP",
    .timeColumn = "TIME (sec)",
    .notNumberColumn = "NaN COUNT, FIRST STEP",
    .driftTitle = " Storey drift ratios of the reported steps ",
    .driftLimit = " Drift ratio limit ",
    .storeyWord = "STOREY",
    .nodesWord = "NODES",
    .heightWord = "HEIGHT",
    .directionWord = "DIR",
    .peakRatioWord = "PEAK RATIO",
    .residualWord = "RESIDUAL",
    .exceededWord = "EXCEEDED",
    .yesWord = "yes",
    .noWord = "no",
    .pseudoAccelerationWord = "PSEUDO-ACCELERATION",
    .periodAxis = "PERIOD (sec)",
    .broadenedWord = "broadened",
    .notToldApart = "more curves in grey, not told apart",
};

inline constexpr LanguageTexts kRomanianTexts{
    .selectedNodes = " Noduri selectate:",
    .selectedElements = " Elemente selectate:",
    .none = "Nici unul",
    .finished = " * TAV a terminat.",
    .stepWord = "Pasul ",
    .momentWord = "  MOMENTUL ",
    .displacements = "DEPLASARI",
    .velocities = "VITEZE",
    .accelerations = "ACCELERATII",
    .nodeWord = "NOD",
    .slopeWord = "PANTA",
    .peaksTitle = " Valori extreme ale pasilor raportati ",
    .peaksTo = " la ",
    .peaksNoStep = " Nici un pas nu a fost raportat.",
    .componentWord = "COMP",
    .maximumWord = "MAXIM",
    .minimumWord = "MINIM",
    .largestAbsoluteWord = "MAXIM ABSOLUT",
    .stepColumn = "PASUL",
    .timeColumn = "TIMP (sec)",
    .notNumberColumn = "NUMAR NaN, PRIMUL PAS",
    .driftTitle = " Deplasari relative de nivel ale pasilor raportati ",
    .driftLimit = " Limita deplasarii relative ",
    .storeyWord = "NIVEL",
    .nodesWord = "NODURI",
    .heightWord = "INALTIME",
    .directionWord = "DIR",
    .peakRatioWord = "RAPORT MAXIM",
    .residualWord = "REZIDUAL",
    .exceededWord = "DEPASIT",
    .yesWord = "da",
    .noWord = "nu",
    .pseudoAccelerationWord = "PSEUDO-ACCELERATIE",
    .periodAxis = "PERIOADA (sec)",
    .broadenedWord = "largit",
    .notToldApart = "curbe in plus, in gri, nedeosebite",
};

inline const LanguageTexts& textsFor(bool isRomanian) {
  return isRomanian ? kRomanianTexts : kEnglishTexts;
}

// Information text pieces.
inline constexpr std::string_view kInfoEnglishLine1 = " Motion History is calculated with:";
inline constexpr std::string_view kInfoEnglishDt = " Time Step DT = ";
inline constexpr std::string_view kInfoEnglishTt = " up to time TT = ";
inline constexpr std::string_view kInfoRomanianLine1 = " Istoria miscarii este calculata cu:";
inline constexpr std::string_view kInfoRomanianDt = " Pasul de timp DT = ";
inline constexpr std::string_view kInfoRomanianTt = " pana la timpul TT = ";

// English-only texts.
inline constexpr std::string_view kNothingSelectedTitle = "TAV: ERROR";
inline constexpr std::string_view kNothingSelectedText = "No NODE or ELEMENT have been selected";
inline constexpr std::string_view kReportRefusedTitle = "TAV: ERROR";
inline constexpr std::string_view kStartTooLateTitle = "RUV: Message";
inline constexpr std::string_view kStartTooLateText = " tStart must be less than TT (End Time)!";
inline constexpr std::string_view kNegativeStartNote1 = " * tStart can not be <0.";
inline constexpr std::string_view kNegativeStartNote2 =
    "  It has been set: tStart = 0.0 (Minimum Time).";
inline constexpr std::string_view kEndTooLateNote1 = " * tEnd =";
inline constexpr std::string_view kEndTooLateNote2 = " can not be > TT =";
inline constexpr std::string_view kEndTooLateNote3 = "(Response Time).";
inline constexpr std::string_view kEndSetNote1 = " It has been set: tEnd =";
inline constexpr std::string_view kEndSetNote2 = " (TT).";
// A time text that is not wholly one number, and a start after the end.
inline constexpr std::string_view kTimeTextTitle = "TAV: ERROR";
inline constexpr std::string_view kNotATimeText = " is not a time in seconds such as 1.5 or 2.5E-3";
inline constexpr std::string_view kStartTimeField = " Start Time";
inline constexpr std::string_view kEndTimeField = " End Time";
// Words shared by both languages.
inline constexpr std::string_view kElementWord = "ELEMENT";
inline constexpr std::string_view kSigmaWord = "SIGMA";
inline constexpr std::string_view kUndefinedElement1 = " * Element:";
inline constexpr std::string_view kUndefinedElement2 = " - Tip nedefinit";
inline constexpr std::string_view kPressAnyKey = "Press any key";
inline constexpr std::string_view kConsoleTitle = "Marivelto Info";
inline constexpr std::string_view kMissingFilesTitle = "TAV Message";
inline constexpr std::string_view kMissingFilesText =
    " Not all the needed files exist in this directory.\n Retry for another Browse.";
inline constexpr std::string_view kWorkDirPrompt = " Input Working Directory:";
inline constexpr std::string_view kDirectoryMissing = " Directory doesn't exist";

// Work-directory and report file dialogs (English only).
inline constexpr std::string_view kWorkDirDialogTitle = "Select Any File in the Work Directory";
inline constexpr std::string_view kWorkFolderName = "work";
inline constexpr std::string_view kAllFilesName = "All files";
inline constexpr std::string_view kAllFilesPattern = "*.*";
inline constexpr std::string_view kReportDialogTitle = "Select Output File (rez)";
inline constexpr std::string_view kRezFilesName = "Rez Files";
inline constexpr std::string_view kRezFilesPattern = "*.rez";
inline constexpr std::string_view kTextFilesName = "Text Files";
inline constexpr std::string_view kTextFilesPattern = "*.txt";
inline constexpr std::string_view kDefaultReportName = "tav.rez";

// The selection dialog and the progress monitor (English only).
inline constexpr std::string_view kSelectionDialogTitle = "TAV Dialog";
inline constexpr std::string_view kOkButton = "OK";
inline constexpr std::string_view kCancelButton = "Cancel";
inline constexpr std::string_view kStartTimeLabel = "Start Time";
inline constexpr std::string_view kEndTimeLabel = "End Time";
inline constexpr std::string_view kSelectionGroupLabel = "SELECT for History";
inline constexpr std::string_view kElementsLabel = "ELEMENTS";
inline constexpr std::string_view kNodesLabel = "NODES";
inline constexpr std::string_view kLanguageLabel = "Output File\nLanguage";
inline constexpr std::string_view kEnglishEntry = "English";
inline constexpr std::string_view kRomanianEntry = "Romanian";
inline constexpr std::string_view kInitialStartTime = "0.0";
inline constexpr std::string_view kProgressDialogTitle = "Progress Monitor";
// The progress monitor's line where a front end has room for it: "Step 530 of 600: 131 of 201
// steps (65%)", and how to stop the run.
inline constexpr std::string_view kProgressStepWord = "Step ";
inline constexpr std::string_view kProgressOfWord = " of ";
inline constexpr std::string_view kProgressStepsWord = " steps (";
inline constexpr std::string_view kProgressStopNote =
    "Ctrl+C stops the run; the report keeps the whole steps written.";
// Where the monitor is a window of its own, Ctrl+C is pressed in the console window.
inline constexpr std::string_view kProgressStopNoteConsoleWindow =
    "Ctrl+C in the console window stops the run; the report keeps the whole steps written.";

}  // namespace tav
