// UTF-8 TextEncoder/TextDecoder for a bare JavaScript engine, which has neither. The URL
// parser needs only UTF-8; invalid input decodes to U+FFFD as the Encoding Standard says.
var TextEncoder = function () {};
TextEncoder.prototype.encode = function (s) {
  var out = [];
  for (var i = 0; i < s.length; i++) {
    var c = s.charCodeAt(i);
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.length) {
      var d = s.charCodeAt(i + 1);
      if (d >= 0xdc00 && d <= 0xdfff) { c = 0x10000 + ((c - 0xd800) << 10) + (d - 0xdc00); i++; }
    }
    if (c >= 0xd800 && c <= 0xdfff) c = 0xfffd;
    if (c < 0x80) out.push(c);
    else if (c < 0x800) out.push(0xc0 | (c >> 6), 0x80 | (c & 63));
    else if (c < 0x10000) out.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
    else out.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 63), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
  }
  return new Uint8Array(out);
};
var TextDecoder = function () {};
TextDecoder.prototype.decode = function (bytes) {
  var s = '', i = 0, n = bytes.length;
  while (i < n) {
    var b = bytes[i], need = 0, cp = 0, min = 0;
    if (b < 0x80) { s += String.fromCharCode(b); i++; continue; }
    else if (b >= 0xc2 && b <= 0xdf) { need = 1; cp = b & 31; min = 0x80; }
    else if (b >= 0xe0 && b <= 0xef) { need = 2; cp = b & 15; min = 0x800; }
    else if (b >= 0xf0 && b <= 0xf4) { need = 3; cp = b & 7; min = 0x10000; }
    else { s += '\ufffd'; i++; continue; }
    var j = 1;
    for (; j <= need; j++) {
      var c = bytes[i + j];
      if (i + j >= n || (c & 0xc0) !== 0x80) break;
      cp = (cp << 6) | (c & 63);
    }
    if (j <= need || cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) { s += '\ufffd'; i += Math.max(1, j); continue; }
    s += String.fromCodePoint(cp);
    i += need + 1;
  }
  return s;
};
