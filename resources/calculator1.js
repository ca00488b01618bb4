// Calculator for newcalc.html when the page is shown without the browser's
// own calculator handler (for example opened on its own).  Inside the
// browser that handler takes every button press first, speaks the results
// and ends the event, so these functions are not called there.
//
// Whole numbers only, like the handler: a stack of up to 100 values where
// each operator starts a new value and "=" folds the last two together.

var calcValues = [0];
var calcOperator = 0;      // 0 none, 1 add, 2 subtract, 3 divide, 4 multiply
var calcError = false;
var CALC_MAX_VALUES = 100;
var CALC_MAX_DIGITS = 9;

function calcCurrent() {
  return calcValues[calcValues.length - 1];
}

function calcSetCurrent(value) {
  calcValues[calcValues.length - 1] = value;
}

function calcShow() {
  var display = document.getElementById("calcdisplay");
  if (display) {
    display.value = calcError ? "Error" : "" + calcCurrent();
  }
}

function calcDigit(digit) {
  var current = calcCurrent();
  var text = "" + (current < 0 ? -current : current);
  if (current != 0 && text.length >= CALC_MAX_DIGITS) {
    return;
  }
  calcSetCurrent(current < 0 ? current * 10 - digit : current * 10 + digit);
}

function calcStartOperator(operator) {
  calcOperator = operator;
  if (calcValues.length < CALC_MAX_VALUES) {
    calcValues.push(0);
  } else {
    calcSetCurrent(0);
  }
}

function calcTruncate(value) {
  return value < 0 ? Math.ceil(value) : Math.floor(value);
}

function calcEquals() {
  if (calcValues.length < 2) {
    return;
  }
  var b = calcValues.pop();
  var a = calcCurrent();
  var result = a;
  if (calcOperator == 1) {
    result = a + b;
  } else if (calcOperator == 2) {
    result = a - b;
  } else if (calcOperator == 3) {
    if (b == 0) {
      calcError = true;
      result = 0;
    } else {
      result = calcTruncate(a / b);
    }
  } else if (calcOperator == 4) {
    result = a * b;
  }
  calcSetCurrent(result);
}

var calcOperators = { keyplus: 1, keyminus: 2, keydivide: 3, keytimes: 4 };

// Handles one button by its id; answers false so that the form is not sent.
function calcPress(id) {
  calcError = false;
  if (id.length == 4 && id.substring(0, 3) == "key") {
    calcDigit(parseInt(id.substring(3), 10));
  } else if (calcOperators[id]) {
    calcStartOperator(calcOperators[id]);
    return false;
  } else if (id == "keypush") {
    calcEquals();
  } else if (id == "keysign") {
    calcSetCurrent(-calcCurrent());
  } else if (id == "clearentry") {
    calcSetCurrent(0);
  } else if (id == "clear") {
    calcValues = [0];
    calcOperator = 0;
  } else if (id == "backspace") {
    calcSetCurrent(calcTruncate(calcCurrent() / 10));
  }
  calcShow();
  return false;
}
