// Page runtime: shows the HTML that C++ renders and sends the user's gestures
// back as events. It holds no business rule.
/* global morphdom */

const racine = () => document.getElementById('root');
const gestionnaire = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kobel;
const jeton = document.querySelector('meta[name="kobel-jeton"]')?.content || '';

let seqEnvoye = 0;
let premierRendu = false;
let derniereActivite = Date.now();
// Counts the focus moves the user made (not those the runtime made), and what
// he typed into fields (not what the runtime put there).
let focusUtilisateur = 0;
let saisiesUtilisateur = 0;
let focusParRuntime = false;
document.addEventListener('focusin', () => { if (!focusParRuntime) focusUtilisateur++; });
document.addEventListener('input', (ev) => { if (ev.isTrusted) saisiesUtilisateur++; }, true);

// ---- transport: the window's script message handler, or the development server
async function transporter(message) {
  const texte = JSON.stringify(message);
  if (gestionnaire) {
    const reponse = await gestionnaire.postMessage(texte);
    return typeof reponse === 'string' ? JSON.parse(reponse) : reponse;
  }
  const r = await fetch('/evenement', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Kobel-Jeton': jeton },
    body: texte,
  });
  if (!r.ok) throw new Error(`HTTP ${r.status}`);
  return r.json();
}

// Events are sent one after the other, in order, so their replies come back
// in that order too.
let file = Promise.resolve();
export function envoyer(action, details = {}, apres) {
  const seq = ++seqEnvoye;
  const message = { seq, action, ...details };
  file = file.then(async () => {
    let reponse;
    try {
      reponse = await transporter(message);
    } catch (e) {
      console.error('kobel: échec de l\'envoi', e);
      return;
    }
    appliquer(reponse);
    if (apres) apres();
  });
  return file;
}

// ---- patching
function appliquer(reponse) {
  if (!reponse) return;
  // Replies arrive in order, so each page received is the newest one: it is
  // always shown (a later reply without a page leaves it in place).
  if (typeof reponse.html === 'string') patcher(reponse.html);
  for (const effet of reponse.effets || []) executerEffet(effet);
  if (!premierRendu && typeof reponse.html === 'string') {
    premierRendu = true;
    // Reported once the patched page has been painted.
    requestAnimationFrame(() => setTimeout(() => envoyer('coquille.premier-rendu'), 0));
  }
}

function patcher(html) {
  const actif = document.activeElement;
  const declencheur = decrire(actif) || decrire(dernierDeclencheur);
  const moduleAvant = moduleOuvert();
  const modele = document.createElement('div');
  modele.id = 'root';
  modele.innerHTML = html;
  modele.inert = Boolean(boite);
  // The interface shows its own messages at the fields: never the browser's.
  for (const f of modele.querySelectorAll('form:not([novalidate])')) f.setAttribute('novalidate', '');
  morphdom(racine(), modele, {
    onBeforeElUpdated(de, vers) {
      if (de.tagName === 'INPUT' && de.type === 'file') return false;
      if (de.isEqualNode(vers)) return false;
      garderSaisie(de, vers, de === actif);
      return true;
    },
  });
  // Another module opens at the top of its page.
  if (moduleOuvert() !== moduleAvant) {
    for (const el of racine().querySelectorAll('main')) el.scrollTop = 0;
    window.scrollTo(0, 0);
  }
  // An autofocus field takes the focus once, when it appears (a mark in the
  // element itself would be wiped by the next patch).
  const auto = racine().querySelector('[autofocus]');
  if (!boite && auto && auto !== document.activeElement && !autofocusFaits.has(auto)) {
    autofocusFaits.add(auto);
    focaliser(auto);
  }
  suivreDialogues(declencheur);
  reprendreScans();
}

const autofocusFaits = new WeakSet();

function moduleOuvert() {
  return racine().querySelector('[data-module-ouvert]')?.getAttribute('data-module-ouvert') ?? '';
}

function focaliser(el, selectionner = false) {
  focusParRuntime = true;
  el.focus();
  focusParRuntime = false;
  if (selectionner && typeof el.select === 'function' && el.tagName === 'INPUT') el.select();
}

// ---- dialogs are modal for the keyboard
// Any [role=dialog] or [role=alertdialog] with aria-modal=true: the focus moves
// into it when it opens, Tab and Shift+Tab stay inside, and the focus goes back
// to the element that opened it when it closes. morphdom may have replaced that
// element meanwhile: it is found again by id, by data-action + data-cible, by
// test id or by field name.
const SELECTEUR_MODAL = '[role="dialog"][aria-modal="true"], [role="alertdialog"][aria-modal="true"]';
const SELECTEUR_FOCALISABLE = 'a[href], button, input, select, textarea, [tabindex], [contenteditable="true"]';
let dialogues = [];  // [{ el, retour }], from the lowest to the topmost
let dernierDeclencheur = null;

function visible(el) {
  return el.isConnected && el.getClientRects().length > 0;
}
function focalisables(conteneur) {
  return Array.from(conteneur.querySelectorAll(SELECTEUR_FOCALISABLE)).filter((el) =>
    !el.disabled && el.type !== 'hidden' && el.tabIndex >= 0 && visible(el) && !el.closest('[inert]'));
}

function decrire(el) {
  if (!el || !(el instanceof HTMLElement) || el === document.body || !el.isConnected) return null;
  if (el.id) return { id: el.id };
  if (el.dataset.action) return { action: el.dataset.action, cible: el.dataset.cible || '' };
  if (el.dataset.testid) return { testid: el.dataset.testid };
  if (el.name) return { nom: el.name };
  return null;
}
function retrouver(d) {
  if (!d) return null;
  if (d.id) return document.getElementById(d.id);
  const tous = (sel) => Array.from(document.querySelectorAll(sel));
  if (d.action) return tous('[data-action]').find((x) => x.dataset.action === d.action && (x.dataset.cible || '') === d.cible) || null;
  if (d.testid) return tous('[data-testid]').find((x) => x.dataset.testid === d.testid) || null;
  return tous('[name]').find((x) => x.name === d.nom) || null;
}

// Where the focus goes in a dialog that opens: its autofocus field, else its
// first field, else its first button, else the dialog itself.
function entrerDans(dialogue) {
  const liste = focalisables(dialogue);
  const cible = liste.find((x) => x.hasAttribute('autofocus')) ||
    liste.find((x) => ['INPUT', 'SELECT', 'TEXTAREA'].includes(x.tagName)) || liste[0];
  if (cible) return focaliser(cible);
  if (!dialogue.hasAttribute('tabindex')) dialogue.tabIndex = -1;
  focaliser(dialogue);
}

function rendreFocus(retour, dialogueRestant) {
  const el = retrouver(retour);
  if (el && visible(el) && !el.disabled && !el.closest('[inert]') && (!dialogueRestant || dialogueRestant.contains(el))) {
    focaliser(el);
  } else if (dialogueRestant) {
    entrerDans(dialogueRestant);
  }
}

// After each patch: which dialogs of the page opened or closed.
function suivreDialogues(declencheur) {
  const presents = Array.from(racine().querySelectorAll(SELECTEUR_MODAL)).filter(visible);
  const restants = dialogues.filter((d) => presents.includes(d.el));
  const fermes = dialogues.filter((d) => !presents.includes(d.el));
  const nouveaux = presents.filter((el) => !dialogues.some((d) => d.el === el));
  // A dialog that takes the place of another one returns the focus where that one would have.
  const retour = fermes.length ? fermes[0].retour : declencheur;
  for (const el of nouveaux) restants.push({ el, retour });
  dialogues = restants;
  if (boite) return;  // the message box keeps the focus; it is settled when it closes
  const haut = dialogues[dialogues.length - 1]?.el;
  if (nouveaux.length) {
    if (!haut.contains(document.activeElement)) entrerDans(haut);
  } else if (fermes.length) {
    const ici = document.activeElement;
    if (!ici || ici === document.body || !ici.isConnected || (haut && !haut.contains(ici))) rendreFocus(retour, haut);
  }
}

// The dialog the keyboard stays in: the message box, else the topmost dialog.
function dialogueActif() {
  if (boite) return boite.dialogue;
  const presents = Array.from(racine().querySelectorAll(SELECTEUR_MODAL)).filter(visible);
  return presents[presents.length - 1] || null;
}

// The stops of Tab in a dialog: a group of radio buttons is one stop (its
// checked button, else its first one), as the browser does.
function arretsTab(dialogue) {
  const groupes = new Set();
  return focalisables(dialogue).filter((el) => {
    if (el.type !== 'radio' || !el.name) return true;
    const groupe = Array.from(dialogue.querySelectorAll('input[type="radio"]')).filter((x) => x.name === el.name);
    const arret = groupe.find((x) => x.checked) || groupe[0];
    if (el !== arret || groupes.has(el.name)) return false;
    groupes.add(el.name);
    return true;
  });
}

// Tab and Shift+Tab move as the user asks (a user move: a delayed focus
// effect no longer takes the focus back), round the dialog.
function garderTab(ev) {
  const dialogue = dialogueActif();
  if (!dialogue) return;
  const liste = arretsTab(dialogue);
  ev.preventDefault();
  if (!liste.length) {
    if (!dialogue.hasAttribute('tabindex')) dialogue.tabIndex = -1;
    return dialogue.focus();
  }
  const ici = liste.findIndex((el) => el === document.activeElement ||
    (el.type === 'radio' && document.activeElement?.type === 'radio' && el.name === document.activeElement.name));
  let suivant;
  if (ici < 0) suivant = ev.shiftKey ? liste[liste.length - 1] : liste[0];
  else suivant = liste[(ici + (ev.shiftKey ? liste.length - 1 : 1)) % liste.length];
  suivant.focus();
}

// What the user typed stays in the field: always in the focused field, and in
// any other field unless C++ now asks for another value than it did before
// (the "valeur" effect sets a field explicitly).
const CASES = ['checkbox', 'radio'];
const SANS_SAISIE = ['file', 'button', 'submit', 'reset', 'hidden', 'image'];
function valeurDemandee(el) {
  if (el.tagName === 'TEXTAREA') return el.defaultValue;
  if (el.tagName === 'SELECT') {
    const o = Array.from(el.options).find((x) => x.hasAttribute('selected'));
    return o ? o.value : (el.options[0]?.value ?? '');
  }
  return el.getAttribute('value') ?? '';
}
// A secret field (PIN, recovery code, password) carries data-secret, the
// identity of the form it belongs to: what was typed in it is never carried
// into another form (another user, a form opened again), even while focused.
function garderSaisie(de, vers, focalise) {
  if (de.tagName !== vers.tagName || de.name !== vers.name) return;
  if ((de.hasAttribute('data-secret') || vers.hasAttribute('data-secret')) &&
      de.getAttribute('data-secret') !== vers.getAttribute('data-secret')) return;
  if (de.tagName === 'INPUT' && CASES.includes(de.type)) {
    if (focalise || de.hasAttribute('checked') === vers.hasAttribute('checked')) vers.checked = de.checked;
    return;
  }
  const saisissable = de.tagName === 'TEXTAREA' || de.tagName === 'SELECT' ||
    (de.tagName === 'INPUT' && !SANS_SAISIE.includes(de.type));
  if (!saisissable || !(focalise || valeurDemandee(de) === valeurDemandee(vers))) return;
  const valeur = de.value;
  if (vers.tagName === 'SELECT') {
    for (const o of vers.options) o.toggleAttribute('selected', o.value === valeur);
  } else {
    vers.value = valeur;
  }
}

// ---- effects
function executerEffet(e) {
  switch (e.type) {
    case 'alerte':
    case 'confirmer':
    case 'demander':
      montrerBoite(e);
      break;
    case 'focus': {
      // A field the user moved to meanwhile keeps the focus (and what he types
      // goes where he meant it), unless the effect insists; so does a field he
      // already types in: selecting its text then would let the next key wipe
      // what he typed (a dialog's field that the runtime focused as it opened,
      // typed in before a delayed effect came due). While a message box is
      // shown, the field gets the focus when the box closes.
      const avant = focusUtilisateur;
      const saisiesAvant = saisiesUtilisateur;
      setTimeout(() => {
        if (boite) {
          boite.retourSelecteur = e.selecteur;
          return;
        }
        const el = document.querySelector(e.selecteur);
        const devance = focusUtilisateur !== avant || saisiesUtilisateur !== saisiesAvant;
        if (!el || (devance && !e.force)) return;
        focaliser(el, true);
      }, e.delai || 0);
      break;
    }
    case 'valeur': {
      // With `si`: only while the field still holds what the event carried.
      const el = document.querySelector(e.selecteur);
      if (el && (e.si === undefined || el.value === e.si)) el.value = e.valeur;
      break;
    }
    case 'recharger':
      setTimeout(() => window.location.reload(), e.delai || 0);
      break;
    case 'differe':
      setTimeout(() => envoyer(e.action, { cible: e.cible || '' }), e.delai || 0);
      break;
    case 'telecharger':
      telecharger(e.nom, e.base64 ? octetsBase64(e.base64) : e.texte, e.mime);
      break;
    case 'ouvrirOnglet':
      ouvrirOnglet(e.html, e.nomSecours);
      break;
    default:
      console.warn('kobel: effet inconnu', e.type);
  }
}

// ---- the interface's own message box, confirmation dialog and text prompt
// (never the browser's: same texts, same answers). One at a time, in the order
// they came; the page behind is inert meanwhile. Enter confirms (unless the
// focus is on "Annuler"), Escape cancels, Tab stays inside, and the focus goes
// back where it was. The button texts come translated with the effect.
const attente = [];
let boite = null;  // { effet, fond, dialogue, saisie, annuler, retour, retourSelecteur }
let numeroBoite = 0;
const TESTID_BOITE = { alerte: 'boite-message', confirmer: 'boite-confirmation', demander: 'boite-saisie' };

function zoneBoites() {
  let zone = document.getElementById('boites');
  if (!zone) {
    zone = document.createElement('div');
    zone.id = 'boites';
    document.body.appendChild(zone);
  }
  return zone;
}

function creer(balise, classe, texte) {
  const el = document.createElement(balise);
  if (classe) el.className = classe;
  if (texte !== undefined) el.textContent = texte;
  return el;
}

// The same box asked again while it is open or waiting (a double click) is
// shown once.
const memeBoite = (a, b) =>
  a.type === b.type && a.message === b.message && (a.action || '') === (b.action || '') && (a.cible || '') === (b.cible || '');

function montrerBoite(effet) {
  if ((boite && memeBoite(boite.effet, effet)) || attente.some((e) => memeBoite(e, effet))) return;
  attente.push(effet);
  if (!boite) ouvrirBoite(decrire(document.activeElement));
}

function ouvrirBoite(retour, retourSelecteur) {
  const effet = attente.shift();
  if (!effet) return;
  const libelles = effet.libelles || {};
  const zone = zoneBoites();
  // The colours of the open space.
  const theme = getComputedStyle(racine().firstElementChild || racine());
  for (const v of ['--accent', '--accent-vif']) {
    const valeur = theme.getPropertyValue(v).trim();
    if (valeur) zone.style.setProperty(v, valeur);
  }
  const fond = creer('div', 'fond-dialogue fond-boite');
  fond.dataset.testid = TESTID_BOITE[effet.type];
  const dialogue = creer('div', `dialogue boite boite-${effet.type}`);
  dialogue.setAttribute('role', effet.type === 'demander' ? 'dialog' : 'alertdialog');
  dialogue.setAttribute('aria-modal', 'true');
  dialogue.tabIndex = -1;
  const idTexte = `boite-texte-${++numeroBoite}`;
  const texte = creer('p', 'texte-boite', effet.message || '');
  texte.id = idTexte;
  dialogue.setAttribute('aria-labelledby', idTexte);
  dialogue.appendChild(texte);
  let saisie = null;
  if (effet.type === 'demander') {
    saisie = creer('input', 'saisie-boite');
    saisie.type = 'text';
    saisie.value = effet.defaut || '';
    saisie.setAttribute('aria-labelledby', idTexte);
    saisie.autocomplete = 'off';
    dialogue.appendChild(saisie);
  }
  const actions = creer('div', 'actions');
  let annuler = null;
  if (effet.type !== 'alerte') {
    annuler = creer('button', 'bouton-secondaire', libelles.annuler || 'Annuler');
    annuler.type = 'button';
    annuler.addEventListener('click', () => fermerBoite(false));
    actions.appendChild(annuler);
  }
  const ok = creer('button', 'bouton-principal', libelles.ok || 'OK');
  ok.type = 'button';
  ok.addEventListener('click', () => fermerBoite(true));
  actions.appendChild(ok);
  dialogue.appendChild(actions);
  fond.appendChild(dialogue);
  // A press beside the box leaves the focus in it.
  fond.addEventListener('mousedown', (ev) => { if (ev.target === fond) ev.preventDefault(); });
  zone.appendChild(fond);
  boite = { effet, fond, dialogue, saisie, annuler, retour, retourSelecteur };
  racine().inert = true;
  if (saisie) focaliser(saisie, true);
  else focaliser(ok);
}

function fermerBoite(accepte) {
  if (!boite) return;
  const { effet, fond, saisie, retour, retourSelecteur } = boite;
  const valeur = saisie ? saisie.value : '';
  fond.remove();
  boite = null;
  if (accepte && effet.type === 'confirmer') envoyer(effet.action, { cible: effet.cible || '' });
  if (accepte && effet.type === 'demander') envoyer(effet.action, { cible: effet.cible || '', valeur });
  if (attente.length) return ouvrirBoite(retour, retourSelecteur);
  racine().inert = false;
  const haut = dialogueActif();
  const voulu = retourSelecteur && document.querySelector(retourSelecteur);
  if (voulu && (!haut || haut.contains(voulu))) focaliser(voulu, true);
  else rendreFocus(retour, haut);
  reprendreScans();
}

function toucheBoite(ev) {
  if (ev.key === 'Escape') {
    ev.preventDefault();
    fermerBoite(false);
  } else if (ev.key === 'Enter') {
    ev.preventDefault();
    fermerBoite(ev.target !== boite.annuler);
  } else if (ev.key === 'Tab') {
    garderTab(ev);
  }
}

function octetsBase64(b64) {
  const binaire = atob(b64);
  const octets = new Uint8Array(binaire.length);
  for (let i = 0; i < binaire.length; i++) octets[i] = binaire.charCodeAt(i);
  return octets;
}

function telecharger(nom, contenu, type) {
  const url = URL.createObjectURL(new Blob([contenu], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = nom;
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 30000);
}

function ouvrirOnglet(html, nomSecours) {
  const url = URL.createObjectURL(new Blob([html], { type: 'text/html;charset=utf-8' }));
  const onglet = window.open(url, '_blank');
  if (!onglet) telecharger(nomSecours, html, 'text/html;charset=utf-8');
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// ---- gestures
function champs(conteneur) {
  const valeurs = {};
  if (!conteneur) return valeurs;
  for (const el of conteneur.querySelectorAll('input[name], select[name], textarea[name]')) {
    if (el.type === 'file') continue;
    if (el.type === 'checkbox') valeurs[el.name] = el.checked;
    else if (el.type === 'radio') {
      if (el.checked) valeurs[el.name] = el.value;
    } else valeurs[el.name] = el.value;
  }
  return valeurs;
}

function portee(el) {
  return el.closest('form, [data-portee]');
}

document.addEventListener('click', (ev) => {
  const el = ev.target.closest('[data-action]');
  if (!el || el.disabled) return;
  dernierDeclencheur = el;
  if (el.tagName === 'A') ev.preventDefault();
  // A submit button of a form leaves the work to the submit event.
  if (el.tagName === 'BUTTON' && el.type === 'submit' && el.form) return;
  ev.preventDefault();
  envoyer(el.dataset.action, { cible: el.dataset.cible || '', valeur: el.value || '', valeurs: champs(portee(el)) });
});

document.addEventListener('submit', (ev) => {
  const form = ev.target;
  ev.preventDefault();
  const action = ev.submitter?.dataset.action || form.dataset.envoi;
  const avant = focusUtilisateur;
  if (action) {
    envoyer(action, { cible: ev.submitter?.dataset.cible || form.dataset.cible || '', valeurs: champs(form) },
      () => focaliserErreur(form, avant));
  }
});

// A save refused at a field: the focus goes to the first field that says why
// (its message is read with it), unless the user moved it meanwhile, a message
// box is open, or the reply sent it elsewhere.
function focaliserErreur(form, avant) {
  if (boite || focusUtilisateur !== avant) return;
  const ici = form.isConnected ? form : (form.id && document.getElementById(form.id));
  if (!ici) return;
  const actif = document.activeElement;
  if (actif && actif !== document.body && !ici.contains(actif)) return;
  if (actif?.getAttribute('aria-invalid') === 'true') return;
  const champ = ici.querySelector('[aria-invalid="true"]:not([disabled])');
  if (champ) focaliser(champ);
}

function saisie(ev) {
  const el = ev.target;
  if (!(el instanceof HTMLElement) || el.type === 'file') return;
  const propre = ev.type === 'input' ? el.dataset.saisie : el.dataset.changement;
  const conteneur = portee(el);
  const duConteneur = conteneur && (ev.type === 'input' ? conteneur.dataset.saisie : conteneur.dataset.changement);
  const action = propre || duConteneur;
  if (!action) return;
  envoyer(action, { cible: el.dataset.cible || el.name || '', valeur: el.value, valeurs: champs(conteneur) });
}
document.addEventListener('input', saisie);
document.addEventListener('change', (ev) => {
  const el = ev.target;
  if (el.type === 'file') return lireFichier(el);
  saisie(ev);
});

document.addEventListener('keydown', (ev) => {
  if (boite) return toucheBoite(ev);
  if (ev.key === 'Tab') return garderTab(ev);
  if (ev.key === 'Escape') {
    envoyer('touche.echap');
    return;
  }
  if (ev.key === 'Enter' && ev.target.dataset?.entree) {
    ev.preventDefault();
    const el = ev.target;
    envoyer(el.dataset.entree, { cible: el.dataset.cible || '', valeur: el.value, valeurs: champs(portee(el)) });
    // data-vider: the field is emptied as soon as its value is sent (a scanner
    // may type the next code before the reply comes back).
    if ('vider' in el.dataset) el.value = '';
  }
});

// ---- barcode scanners
// A scanner types its code a few milliseconds a key, then Enter (or Tab). On a page
// that has a scan target ([data-scan]: the action a scan sends), such a burst
// is one scan event wherever the focus is: its characters never reach the
// focused field and its Enter never presses a button nor submits anything.
// While a dialog or a message box is open, the code goes to the dialog's
// barcode field ([data-scan-champ]) when it has one, else it waits until
// none is open. Keys typed by hand are held at most ECART_ENTREE_MS, then go
// where they were typed.
const ECART_SCAN_MS = 35;      // at most between two characters of a burst
const ECART_ENTREE_MS = 60;    // at most between the last character and Enter
const LONGUEUR_SCAN_MIN = 3;   // characters before the Enter
const MODIFICATEURS = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock'];
let rafale = null;  // { touches: [{ cle, cible }], dernier, minuteur }
const scansEnAttente = [];

const cibleScan = () => racine().querySelector('[data-scan]');
const estChampTexte = (el) => el && ((el.tagName === 'INPUT' && !SANS_SAISIE.includes(el.type) && !CASES.includes(el.type)) ||
  el.tagName === 'TEXTAREA');

// Characters typed by hand after all: into the field they were typed in.
function rejouer(r) {
  const parCible = new Map();
  for (const t of r.touches) parCible.set(t.cible, (parCible.get(t.cible) || '') + t.cle);
  for (const [el, texte] of parCible) {
    if (!el || !el.isConnected || el.disabled || el.closest('[inert]')) continue;
    if (estChampTexte(el)) {
      if (el.readOnly) continue;
      try {
        el.setRangeText(texte, el.selectionStart ?? el.value.length, el.selectionEnd ?? el.value.length, 'end');
      } catch {
        el.value += texte;
      }
      el.dispatchEvent(new Event('input', { bubbles: true }));
    } else if (el.tagName === 'SELECT') {
      // The list's own type-ahead: the first option that starts with the letters.
      const debut = texte.toLocaleLowerCase();
      const o = Array.from(el.options).find((x) => !x.disabled && x.text.toLocaleLowerCase().startsWith(debut));
      if (o && o.value !== el.value) {
        el.value = o.value;
        el.dispatchEvent(new Event('input', { bubbles: true }));
        el.dispatchEvent(new Event('change', { bubbles: true }));
      }
    }
  }
}

function finirRafale() {
  if (!rafale) return;
  const r = rafale;
  rafale = null;
  clearTimeout(r.minuteur);
  rejouer(r);
}

function scanner(code) {
  const dialogue = dialogueActif();
  if (dialogue) {
    const champ = !boite && dialogue.querySelector('[data-scan-champ]');
    if (champ) {
      champ.value = code;
      champ.dispatchEvent(new Event('input', { bubbles: true }));
    } else {
      scansEnAttente.push(code);
    }
    return;
  }
  const cible = cibleScan();
  if (cible) envoyer(cible.dataset.scan, { cible: cible.dataset.cible || '', valeur: code, valeurs: champs(portee(cible)) });
}

// After a page or a box closed: the next waiting scan, once no dialog is open.
function reprendreScans() {
  if (scansEnAttente.length && !dialogueActif() && cibleScan()) scanner(scansEnAttente.shift());
}

window.addEventListener('keydown', (ev) => {
  if (MODIFICATEURS.includes(ev.key)) return;
  if (!cibleScan() || ev.isComposing || ev.ctrlKey || ev.altKey || ev.metaKey) return finirRafale();
  const t = ev.timeStamp;
  const el = document.activeElement;
  // A space on a button, a box or a list acts at once.
  const caractere = ev.key.length === 1 && !(ev.key === ' ' && !estChampTexte(el));
  if (caractere) {
    if (rafale && t - rafale.dernier > ECART_SCAN_MS) finirRafale();
    ev.preventDefault();
    ev.stopImmediatePropagation();
    rafale ??= { touches: [], dernier: t, minuteur: 0 };
    rafale.touches.push({ cle: ev.key, cible: el });
    rafale.dernier = t;
    clearTimeout(rafale.minuteur);
    rafale.minuteur = setTimeout(finirRafale, ECART_ENTREE_MS);
    return;
  }
  // Enter ends a burst; so does Tab, which some scanners send instead.
  if ((ev.key === 'Enter' || (ev.key === 'Tab' && !ev.shiftKey)) && rafale) {
    const r = rafale;
    if (t - r.dernier <= ECART_ENTREE_MS && r.touches.length >= LONGUEUR_SCAN_MIN) {
      rafale = null;
      clearTimeout(r.minuteur);
      ev.preventDefault();
      ev.stopImmediatePropagation();
      scanner(r.touches.map((x) => x.cle).join(''));
      return;
    }
  }
  // Any other key: what was held goes first, then the key does what it does.
  finirRafale();
}, true);

// Files are read in the page and sent as text or Base64, with name, size and type.
function lireFichier(el) {
  const fichier = el.files && el.files[0];
  const action = el.dataset.fichier;
  if (!fichier || !action) return;
  const max = Number(el.dataset.tailleMax || 0);
  const infos = { nom: fichier.name, taille: fichier.size, type: fichier.type };
  el.value = '';
  if (max && fichier.size > max) {
    envoyer(action, { cible: el.dataset.cible || '', valeurs: { ...infos, tropGros: true } });
    return;
  }
  const lecteur = new FileReader();
  lecteur.onload = () => {
    let contenu = lecteur.result;
    if (el.dataset.format === 'base64') contenu = String(contenu).slice(String(contenu).indexOf(',') + 1);
    envoyer(action, { cible: el.dataset.cible || '', valeurs: { ...infos, contenu } });
  };
  lecteur.onerror = () => envoyer(action, { cible: el.dataset.cible || '', valeurs: { ...infos, illisible: true } });
  if (el.dataset.format === 'base64') lecteur.readAsDataURL(fichier);
  else lecteur.readAsText(fichier);
}

// Activity, for the inactivity lock: C++ decides.
for (const type of ['mousedown', 'keydown', 'mousemove', 'touchstart']) {
  document.addEventListener(type, () => { derniereActivite = Date.now(); }, { passive: true, capture: true });
}
setInterval(() => envoyer('coquille.activite', { valeurs: { inactifMs: Date.now() - derniereActivite } }), 20000);

envoyer('demarrer');
