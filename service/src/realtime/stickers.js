'use strict';

// The program's built-in stickers; a message may carry only one of these.
const STICKER_IDS = new Set([
  'privet', 'kak-dela', 'otlichno', 'podumayu', 'muzyka', 'rabotayu', 'est-ideya', 'wow',
  'spasibo', 'sekundu', 'okey', 'ponyal', 'pognali', 'ura', 'splyu', 'vopros', 'izvini',
  'nravitsya', 'zhal', 'poka',
]);

module.exports = { STICKER_IDS };
