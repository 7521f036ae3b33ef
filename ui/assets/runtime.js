// Page runtime: shows the HTML that C++ renders and sends the user's gestures
// back as events. It holds no business rule.
/* global morphdom */

const racine = () => document.getElementById('root');
const gestionnaire = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kobel;
const jeton = document.querySelector('meta[name="kobel-jeton"]')?.content || '';

let seqEnvoye = 0;
// Sequence number of the latest event that expects new HTML (activity reports do not).
let dernierRendant = 0;
let premierRendu = false;
let derniereActivite = Date.now();
// Counts the focus moves the user made (not those the runtime made).
let focusUtilisateur = 0;
let focusParRuntime = false;
document.addEventListener('focusin', () => { if (!focusParRuntime) focusUtilisateur++; });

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

// Events are sent one after the other, in order.
let file = Promise.resolve();
export function envoyer(action, details = {}, silencieux = false) {
  const seq = ++seqEnvoye;
  if (!silencieux) dernierRendant = seq;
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
  });
  return file;
}

// ---- patching
function appliquer(reponse) {
  if (!reponse) return;
  // A response older than the latest event keeps only its effects: the newer
  // one carries the state after it.
  if (typeof reponse.html === 'string' && reponse.seq >= dernierRendant) patcher(reponse.html);
  for (const effet of reponse.effets || []) executerEffet(effet);
  if (!premierRendu && typeof reponse.html === 'string') {
    premierRendu = true;
    // Reported once the patched page has been painted.
    requestAnimationFrame(() => setTimeout(() => envoyer('coquille.premier-rendu', {}, true), 0));
  }
}

function patcher(html) {
  const actif = document.activeElement;
  const modele = document.createElement('div');
  modele.id = 'root';
  modele.innerHTML = html;
  morphdom(racine(), modele, {
    onBeforeElUpdated(de, vers) {
      if (de.tagName === 'INPUT' && de.type === 'file') return false;
      if (de.isEqualNode(vers)) return false;
      garderSaisie(de, vers, de === actif);
      return true;
    },
  });
  const auto = racine().querySelector('[autofocus]');
  if (auto && auto !== document.activeElement && !auto.dataset.focusFait) {
    auto.dataset.focusFait = '1';
    focusParRuntime = true;
    auto.focus();
    focusParRuntime = false;
  }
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
function garderSaisie(de, vers, focalise) {
  if (de.tagName !== vers.tagName || de.name !== vers.name) return;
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
      window.alert(e.message);
      break;
    case 'confirmer':
      if (window.confirm(e.message)) envoyer(e.action, { cible: e.cible || '' });
      break;
    case 'demander': {
      const reponse = window.prompt(e.message, e.defaut || '');
      if (reponse !== null) envoyer(e.action, { cible: e.cible || '', valeur: reponse });
      break;
    }
    case 'focus': {
      // A field the user moved to meanwhile keeps the focus (and what he types
      // goes where he meant it), unless the effect insists.
      const avant = focusUtilisateur;
      setTimeout(() => {
        const el = document.querySelector(e.selecteur);
        if (!el || (focusUtilisateur !== avant && !e.force)) return;
        focusParRuntime = true;
        el.focus();
        focusParRuntime = false;
        if (typeof el.select === 'function' && el.tagName === 'INPUT') el.select();
      }, e.delai || 0);
      break;
    }
    case 'valeur': {
      const el = document.querySelector(e.selecteur);
      if (el) el.value = e.valeur;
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
  if (action) envoyer(action, { cible: ev.submitter?.dataset.cible || form.dataset.cible || '', valeurs: champs(form) });
});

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
  if (ev.key === 'Escape') {
    envoyer('touche.echap');
    return;
  }
  if (ev.key === 'Enter' && ev.target.dataset?.entree) {
    ev.preventDefault();
    const el = ev.target;
    envoyer(el.dataset.entree, { cible: el.dataset.cible || '', valeur: el.value, valeurs: champs(portee(el)) });
  }
});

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
setInterval(() => envoyer('coquille.activite', { valeurs: { inactifMs: Date.now() - derniereActivite } }, true), 20000);

envoyer('demarrer');
