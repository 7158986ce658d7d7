// The main window unit: the window class TForm1 with its components and
// handlers, and the unit-level animation state the handlers share.
#pragma once

#include <cstdint>

#include "framework/canvas.h"
#include "framework/controls.h"
#include "framework/forms.h"
#include "framework/types.h"

class TForm1 : public fw::TForm {
 public:
  explicit TForm1(fw::TForm* owner);

  // Components, set by the description reader after construction. Bound by
  // name (FormClass), so the order here is free; the window description
  // fixes the names. The pictures and the labels are painted in the
  // description's order, not this one.
  fw::TImage* Image8 = nullptr;              // trend arrow down: the room got no warmer
  fw::TImage* Image9 = nullptr;              // trend arrow up, in the same place
  fw::TLabel* Label25 = nullptr;             // "°C" after the outside temperature
  fw::TLabel* Label26 = nullptr;             // "°C" after the set point
  fw::TLabel* Label27 = nullptr;             // "°C" after the room temperature
  fw::TTimer* Timer1 = nullptr;              // heat-loss animation
  fw::TButton* Button3 = nullptr;            // "Ende": asks, then quits
  fw::TTimer* Timer2 = nullptr;              // simulation tick, one simulated minute
  fw::TTimer* Timer3 = nullptr;              // Aufbau 3 s after the start, unless a paint ran it first
  fw::TLabel* Label1 = nullptr;              // room temperature readout
  fw::TLabel* Label2 = nullptr;              // CO2 in kg per day
  fw::TLabel* Label3 = nullptr;              // sun power beside the sun, shown while it shines
  fw::TButton* Button4 = nullptr;            // "Sonne": the sun on or off
  fw::TLabel* Label4 = nullptr;              // "Wärmeverlust" caption
  fw::TTimer* Timer4 = nullptr;              // heater animation and frost warning
  fw::TLabel* Label5 = nullptr;              // set point readout
  fw::TUpDown* UpDown1 = nullptr;            // set point, 15 to 25 °C
  fw::TUpDown* UpDown2 = nullptr;            // outside temperature, -20 to 36 °C
  fw::TUpDown* UpDown3 = nullptr;            // U-value in tenths, 0.1 to 6.0
  fw::TLabel* Label6 = nullptr;              // outside temperature readout
  fw::TLabel* Label7 = nullptr;              // U-value readout
  fw::TLabel* Label8 = nullptr;              // heater state, "EIN" or "AUS"
  fw::TLabel* Label9 = nullptr;              // "Innen" caption of the set point
  fw::TLabel* Label10 = nullptr;             // "Außen" caption
  fw::TLabel* Label11 = nullptr;             // "U-Wert" caption; a click shows Memo2
  fw::TLabel* Label12 = nullptr;             // "Heizung" caption
  fw::TButton* Button5 = nullptr;            // "0/I": the heater on or off
  fw::TRadioButton* RadioButton1 = nullptr;  // START
  fw::TRadioButton* RadioButton2 = nullptr;  // STOP
  fw::TRadioButton* RadioButton3 = nullptr;  // RESET
  fw::TGroupBox* GroupBox1 = nullptr;        // "Simulation" frame of the three
  fw::TMemo* Memo1 = nullptr;                // the pupil's notepad
  fw::TLabel* Label13 = nullptr;             // "Simulationszeit" caption
  fw::TLabel* Label14 = nullptr;             // "Heizarbeit" caption
  fw::TLabel* Label15 = nullptr;             // simulated clock readout
  fw::TLabel* Label16 = nullptr;             // heating work in kWh
  fw::TLabel* Label17 = nullptr;             // "Heizleistung" caption
  fw::TLabel* Label18 = nullptr;             // invisible click area on the house: heater on or off
  fw::TLabel* Label19 = nullptr;             // heater power in kW
  fw::TLabel* Label20 = nullptr;             // heat loss through the walls in kW
  fw::TImage* Image1 = nullptr;              // tree
  fw::TImage* Image2 = nullptr;              // tree
  fw::TImage* Image3 = nullptr;              // shrub
  fw::TImage* Image4 = nullptr;              // shrub
  fw::TImage* Image5 = nullptr;              // shrub
  fw::TImage* Image6 = nullptr;              // shrub
  fw::TMemo* Memo2 = nullptr;                // table of U-values; hidden, a click hides it again
  fw::TImage* Image7 = nullptr;              // shrub
  fw::TLabel* Label21 = nullptr;             // frost warning
  fw::TCheckBox* CheckBox1 = nullptr;        // RECORD: readings to tl.txt
  fw::TLabel* Label22 = nullptr;             // invisible click area on the sun: sun on or off
  fw::TTimer* Timer5 = nullptr;              // the window title, once, 3 s after the start

  // Handlers, bound by name from the stored description.
  void FormCreate(fw::TObject* Sender);
  void RadioButton1Change(fw::TObject* Sender);
  void RadioButton3Change(fw::TObject* Sender);
  void Timer1Timer(fw::TObject* Sender);
  void Button3Click(fw::TObject* Sender);
  void Timer2Timer(fw::TObject* Sender);
  void Aufbau(fw::TObject* Sender);
  void Button4Click(fw::TObject* Sender);
  void Timer4Timer(fw::TObject* Sender);
  void UpDown1Click(fw::TObject* Sender, fw::TUDBtnType Button);
  void Button5Click(fw::TObject* Sender);
  void UpDown2Click(fw::TObject* Sender, fw::TUDBtnType Button);
  void RadioButton3Click(fw::TObject* Sender);
  void RadioButton2Click(fw::TObject* Sender);
  void RadioButton1Click(fw::TObject* Sender);
  void UpDown3Click(fw::TObject* Sender, fw::TUDBtnType Button);
  void Label18Click(fw::TObject* Sender);
  void Label11Click(fw::TObject* Sender);
  void Memo2onclick(fw::TObject* Sender);
  void CheckBox1Click(fw::TObject* Sender);
  void Label22Click(fw::TObject* Sender);
  void Timer5Timer(fw::TObject* Sender);

  // Names of the fields and handlers, for the description reader.
  static const fw::TFormClass& FormClass();
};

// The one main window; set before its construction begins.
extern TForm1* Form1;

namespace farbe_ach16 {

// Heat-loss and rising-heat animations; FormCreate sets them, 0 at load.
extern std::int32_t LossStep;
extern std::int32_t HeatStep;
extern std::int32_t LossSquareX;
extern std::int32_t LossSquareY;
extern std::int32_t HeatSquareX;
extern std::int32_t HeatSquareY;
extern std::int32_t SquareWidth;
extern std::int32_t SquareHeight;

// Heater animation: puffs above the chimney and the copy rectangles.
extern bool PuffTurn;   // false at load
extern bool PuffPhase;  // true at load
extern std::int32_t PuffX;
extern std::int32_t PuffY;
extern std::int32_t PuffWidth;
extern std::int32_t PuffHeight;
extern std::int32_t NewPuffX;
extern std::int32_t NewPuffY;
extern fw::TRect HeatSrcRect1;
extern fw::TRect HeatDstRect1;
extern fw::TRect HeatSrcRect2;
extern fw::TRect HeatDstRect2;
extern fw::TRect HeatSrcRect3;
extern fw::TRect HeatDstRect3;

// Unit initialization: registers the compiled-in window description under
// "TForm1" / "FORMDATA". Throws fw::DescriptionError when it is missing.
void InitializeUnit();

}  // namespace farbe_ach16
